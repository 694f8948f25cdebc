#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/junit_report.h"
#include "report/markdown_report.h"
#include "report/verdict.h"

// The outputs a run was asked for, and what they have been handed so far.
struct Reports {
  bool text = true;      // the report blocks and the verdict line on standard output
  bool verbose = false;  // the catalogue and a summary on standard error
  ImageCounts counts;
  // With -v, what failed, a line each, said before the counts.
  std::string failing;
  // The entry whose problem ended the run, as reached, for the reports to
  // name beside a fatal report that may not.
  std::string entryAtFault;
  std::optional<JsonReport> json;
  std::optional<JunitReport> junit;
  std::optional<MarkdownReport> markdown;
  std::optional<HtmlReport> html;
};

// Empty paths ask for no such report; "-" puts one on standard output in
// place of the text. The page needs what it says of the run.
Result<Reports> openReports(const std::string& jsonPath, const std::string& junitPath,
                            const std::string& markdownPath, std::int64_t markdownLimit,
                            const std::string& htmlPath, HtmlRun htmlRun, bool verbose);
// `findings` are there when the catalogue was linted.
void noteCatalogue(Reports& reports, const CatalogueOrigin& origin, const RomConfigs& products,
                   const std::optional<std::vector<Finding>>& findings);
// Hands one image's result, in sweep order, to every report; yes when the
// image fits. The result's problem, which ends the run, comes back once the
// text report has shown what was reached.
Result<bool> reportResult(Reports& reports, const ImageResult& result);
// The baseline's images that the run did not find, after the blocks: a line
// each, the JSON report's "gone", and, when they turn the verdict to
// "Error", a failed JUnit test case each.
Error reportGone(Reports& reports, const std::vector<std::string_view>& gone, bool failing);
// Something wrong with the run as a whole, which turns the verdict to
// "Error": a line before the verdict line, and in every report.
Error reportRunFinding(Reports& reports, const std::string& finding);
// Completes every report but the verdict line with `verdict`, kOk or kError,
// so that none says so before nothing else can make the run fatal: every
// report file is written before any is put in place, and all are in place
// before the report on standard output, if any, is completed. Hands back,
// for each report that could not be finished or put in place, why: the run
// then ends on it, and an older report at its path stays.
std::vector<Error> finishReports(Reports& reports, Verdict verdict);
// Completes every report that can still be written with verdict "fatal" and
// `problem`, the fatal report's error: those not finished yet, and those
// finished with another verdict, in place or not, written again. Hands back
// why any could not be; an older report at its path stays, except where one
// of this run's is already in place.
std::vector<Error> finishReportsFatally(Reports& reports, const Error& problem);
