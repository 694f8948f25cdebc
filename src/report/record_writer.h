#pragma once

#include <utility>

#include "report/report_writer.h"

// The writer of a report kept as one record, `Report`, whose file is `out`:
// `finish` writes its ending the first time, and `refinish` again.
template <typename Report, auto finish, auto refinish>
class RecordWriter : public FileReportWriter {
 public:
  explicit RecordWriter(Report report) : report(std::move(report)) {}

 protected:
  Report report;

 private:
  ReportFile& file() override { return report.out; }
  const ReportFile& file() const override { return report.out; }
  Error writeEnding(const Ending& ending, bool again) override {
    const auto& [verdict, counts, problem, entry] = ending;
    return again ? refinish(report, counts, verdict, problem, entry)
                 : finish(report, counts, verdict, problem, entry);
  }
};
