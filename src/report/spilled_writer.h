#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/record_writer.h"

// The writer of a report whose rows wait in a spill until its ending puts
// them in their sections: `Report` keeps the file as `out` and the spill as
// `spill`, and has addRow, addGone and addRunFinding; `finish` and
// `refinish` write its ending the first time and again.
template <typename Report, auto finish, auto refinish>
class SpilledWriter : public RecordWriter<Report, finish, refinish> {
 public:
  using RecordWriter<Report, finish, refinish>::RecordWriter;

  void add(const ImageResult& result) override { addRow(this->report, result); }
  void gone(const std::vector<std::string_view>& paths, bool /*failing*/) override {
    addGone(this->report, paths);
  }
  void runFinding(const std::string& finding) override { addRunFinding(this->report, finding); }
  // Half a report is never put in place: the rows' spill failing loses it.
  const Error& failure() const override {
    return this->report.out.failed ? this->report.out.failed : this->report.spill.failed;
  }
};
