#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/report_formats.h"
#include "report/report_writer.h"
#include "report/verdict.h"

// The reports a run was asked for, and what they have been handed so far.
struct Reports {
  // The text report on standard output, then -v's on standard error, then
  // the formats' in the order their files are put in place.
  ReportWriters writers;
  bool text = false;      // the blocks and the verdict line go to standard output
  bool times = false;     // a report shows how long each image took to check
  bool belowTop = false;  // a report names images by their paths below the swept directory
  bool json = false;      // a JSON report is written
  ImageCounts counts;
  // The entry whose problem ended the run, as reached, for the reports to
  // name beside a fatal report that may not.
  std::string entryAtFault;
};

Result<Reports> openReports(const ReportPaths& paths, const ReportSettings& settings, bool verbose);
// `findings` are there when the catalogue was linted.
void noteCatalogue(Reports& reports, const CatalogueOrigin& origin, const RomConfigs& romConfigs,
                   const std::optional<std::vector<Finding>>& findings);
// Hands one image's result, in sweep order, to every report; yes when the
// image fits. The result's problem, which ends the run, comes back once the
// text report has shown what was reached.
Result<bool> reportResult(Reports& reports, const ImageResult& result);
// The baseline's images that the run did not find, after the blocks;
// `failing` when they turn the verdict to "Error".
Error reportGone(Reports& reports, const std::vector<std::string_view>& gone, bool failing);
// Something wrong with the run as a whole, which turns the verdict to
// "Error": a line before the verdict line, and in every report.
Error reportRunFinding(Reports& reports, const std::string& finding);
// Completes every report with `verdict`, kOk or kError, so that none says so
// before nothing else can make the run fatal: every report file is written
// before any is put in place, and all are in place before what goes to
// standard output, the verdict line or a report, is completed. Hands back,
// for each report that could not be finished or put in place, why: the run
// then ends on it, and an older report at its path stays.
std::vector<Error> finishReports(Reports& reports, Verdict verdict);
// Completes every report that can still be written with verdict "fatal" and
// `problem`, the fatal report's error: those not finished yet, and those
// finished with another verdict, in place or not, written again. Hands back
// why any could not be; an older report at its path stays, except where one
// of this run's is already in place.
std::vector<Error> finishReportsFatally(Reports& reports, const Error& problem);
