#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report_writer.h"

// The writer of a report whose rows wait in a spill until its ending puts
// them in their sections: `Report` keeps the file as `out` and the spill as
// `spill`, and has addRow, addGone and addRunFinding; `finish` and
// `refinish` write its ending the first time and again.
template <typename Report, auto finish, auto refinish>
class SpilledWriter : public FileReportWriter {
 public:
  explicit SpilledWriter(Report report) : report(std::move(report)) {}

  void add(const ImageResult& result) override { addRow(report, result); }
  void gone(const std::vector<std::string_view>& paths, bool /*failing*/) override {
    addGone(report, paths);
  }
  void runFinding(const std::string& finding) override { addRunFinding(report, finding); }
  // Half a report is never put in place: the rows' spill failing loses it.
  const Error& failure() const override {
    return report.out.failed ? report.out.failed : report.spill.failed;
  }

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
