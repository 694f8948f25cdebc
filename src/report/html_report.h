#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lint_catalogue.h"
#include "catalogue/load_rom_configs.h"
#include "image/budgets.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/html_map.h"
#include "report/report_file.h"
#include "report/report_writer.h"
#include "report/verdict.h"

// What the page says of the run besides its results, known at its start.
struct HtmlRun {
  std::vector<std::string> arguments;  // after the program's name
  std::string baselinePath;
  std::optional<Amount> minFree;
};

// A page of HTML that shows each product's flash and every image's fill, for
// a person to look at, a CI job's artefact. Its top holds the verdict and the
// counts, and its flash maps what every image adds, all known only at the
// end; so the table's rows wait until then in a temporary file of their own,
// never all in memory, as the Markdown summary's do, and each map keeps only
// the few images it draws.
struct HtmlReport {
  static constexpr std::size_t kSections = 6;
  ReportFile out;
  ReportFile spill;
  HtmlRun run;
  std::array<std::int64_t, kSections> lines{};  // by section, in the order shown
  std::string catalogue;                        // as the top names it, once read
  RomConfigs products;
  std::map<std::string, ProductMap> maps;  // of the products the images use, by id
  std::int64_t headingEnd = 0;             // where the maps begin, once finished
};

// The spill goes beside `path`, or for "-" in the system's temporary folder;
// both are created at once, so that a run that could not write them ends
// before any image is checked.
Result<HtmlReport> openHtmlReport(const std::string& path, HtmlRun run);

// The catalogue read; `findings` are there when it was linted. A failed
// write is the spill's to remember.
void noteCatalogue(HtmlReport& report, const CatalogueOrigin& origin, const RomConfigs& products,
                   const std::optional<std::vector<Finding>>& findings);
void addRow(HtmlReport& report, const ImageResult& result);
void addGone(HtmlReport& report, const std::vector<std::string_view>& gone);
void addRunFinding(HtmlReport& report, const std::string& finding);
// Writes the page: `problem` is the fatal report's error when the verdict is
// kFatal, and `entry` the entry it is about, if any. Hands back the report's
// first failed write, or a failed read of its spill.
Error finishHtml(HtmlReport& report, const ImageCounts& counts, Verdict verdict,
                 const Error& problem, const std::string& entry);
// Writes the page again, in place of the one finished before, with the same
// maps and rows under another top.
Error refinishHtml(HtmlReport& report, const ImageCounts& counts, Verdict verdict,
                   const Error& problem, const std::string& entry);

// The page as the run writes it.
Result<std::unique_ptr<ReportWriter>> openHtmlWriter(const std::string& path,
                                                     const ReportSettings& settings);
