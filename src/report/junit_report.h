#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/report_file.h"
#include "report/report_writer.h"
#include "report/verdict.h"

// The JUnit XML report: one test case per image. The suite's counts come
// first in the file, so the cases wait in memory until the end.
struct JunitReport {
  ReportFile out;
  std::string cases;
  std::int64_t tests = 0;
  std::int64_t failures = 0;
  std::int64_t errors = 0;
};

// Text as XML 1.0 can hold it in an attribute: markup characters escaped,
// and characters it cannot hold (control characters, bytes that are not
// UTF-8) replaced by U+FFFD.
std::string xmlAttribute(std::string_view text);

void addTestCase(JunitReport& report, const ImageResult& result);
// The catalogue -lint checked at `path`: a failed test case for each finding,
// named by its place (PATH:LINE:COLUMN) so that a CI page shows the file,
// line and column, or one that passes, named PATH, when there is none.
void addCatalogueCases(JunitReport& report, std::string_view path,
                       const std::vector<Finding>& findings);
// A failed test case for an image of the baseline that the run did not find.
void addGoneCase(JunitReport& report, std::string_view relativePath);
// One test case more, failed, for what is wrong with the run as a whole.
void addRunFailure(JunitReport& report, const std::string& finding);
// Writes the document; `problem` is the fatal report's error when the
// verdict is kFatal, and `entry` the entry it is about, if any. Hands back the
// report's first failed write.
Error finishJunit(JunitReport& report, Verdict verdict, const Error& problem,
                  const std::string& entry);
// Writes the document again, in place of the one finished before, with
// another ending.
Error refinishJunit(JunitReport& report, Verdict verdict, const Error& problem,
                    const std::string& entry);

// The report as the run writes it.
Result<std::unique_ptr<ReportWriter>> openJunitWriter(const std::string& path,
                                                      const ReportSettings& settings);
