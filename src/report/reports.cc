#include "report/reports.h"

#include <new>
#include <utility>

#include "platform/console.h"
#include "platform/utf8.h"
#include "report/text_report.h"

namespace {

std::int64_t& failureCount(ImageCounts& counts, ImageOutcome failure) {
  switch (failure) {
    case ImageOutcome::kTooLarge:
      return counts.tooLarge;
    case ImageOutcome::kUnknownProduct:
      return counts.unknownProduct;
    case ImageOutcome::kLowHeadroom:
      return counts.lowHeadroom;
    case ImageOutcome::kGrewTooMuch:
      return counts.grewTooMuch;
    case ImageOutcome::kCorrupt:
    case ImageOutcome::kFits:
    case ImageOutcome::kNotChecked:
      break;
  }
  return counts.corrupt;
}

void count(ImageCounts& counts, const ImageResult& result) {
  if (!result.swept) {
    ++counts.notSwept;
    return;
  }
  ++counts.images;
  if (result.outcome == ImageOutcome::kFits) ++counts.fits;
  if (result.outcome == ImageOutcome::kNotChecked) ++counts.notChecked;
  if (!result.failures.empty()) ++counts.failed;
  for (const ImageOutcome failure : result.failures) ++failureCount(counts, failure);
}

// How the run ended, as the reports say it.
struct Ending {
  Verdict verdict = Verdict::kFatal;
  Error problem;      // the fatal report's error
  std::string entry;  // the entry it is about, if any
};

enum class Kind { kHtml, kMarkdown, kJunit, kJson };
// The order the report files are put in place: the JSON report, the one
// dearest to write again, last.
constexpr Kind kKinds[] = {Kind::kHtml, Kind::kMarkdown, Kind::kJunit, Kind::kJson};

ReportFile* fileOf(Reports& reports, Kind kind) {
  switch (kind) {
    case Kind::kHtml:
      return reports.html ? &reports.html->out : nullptr;
    case Kind::kMarkdown:
      return reports.markdown ? &reports.markdown->out : nullptr;
    case Kind::kJunit:
      return reports.junit ? &reports.junit->out : nullptr;
    case Kind::kJson:
      break;
  }
  return reports.json ? &reports.json->out : nullptr;
}

// Writes the report's ending, or, once it has one, the report again with
// this one.
Error end(Reports& reports, Kind kind, const Ending& ending) {
  const bool again = fileOf(reports, kind)->finished;
  const auto& [verdict, problem, entry] = ending;
  switch (kind) {
    case Kind::kHtml:
      return again ? refinishHtml(*reports.html, reports.counts, verdict, problem, entry)
                   : finishHtml(*reports.html, reports.counts, verdict, problem, entry);
    case Kind::kMarkdown:
      return again ? refinishMarkdown(*reports.markdown, reports.counts, verdict, problem, entry)
                   : finishMarkdown(*reports.markdown, reports.counts, verdict, problem, entry);
    case Kind::kJunit:
      return again ? refinishJunit(*reports.junit, verdict, problem, entry)
                   : finishJunit(*reports.junit, verdict, problem, entry);
    case Kind::kJson:
      break;
  }
  return again ? refinishJson(*reports.json, reports.counts, verdict, problem, entry)
               : finishJson(*reports.json, reports.counts, verdict, problem, entry);
}

// Memory that runs out while a report is finished loses that report alone:
// it is never put in place, and the older one stays.
Error endGuarded(Reports& reports, Kind kind, const Ending& ending) {
  Error error;
  try {
    error = end(reports, kind, ending);
  } catch (const std::bad_alloc&) {
    error = {"out of memory"};
  }
  ReportFile& out = *fileOf(reports, kind);
  out.finished = true;
  if (error && !out.failed) out.failed = error;
  return error;
}

}  // namespace

Result<Reports> openReports(const std::string& jsonPath, const std::string& junitPath,
                            const std::string& markdownPath, std::int64_t markdownLimit,
                            const std::string& htmlPath, HtmlRun htmlRun, bool verbose) {
  Result<Reports> reports;
  reports.value.verbose = verbose;
  if (!jsonPath.empty()) {
    Result<ReportFile> file = openReportFile(jsonPath);
    if (file.error) return {{}, file.error};
    reports.value.text = !toStandardOutput(file.value);
    reports.value.json = JsonReport{.out = std::move(file.value)};
  }
  if (!junitPath.empty()) {
    Result<ReportFile> file = openReportFile(junitPath);
    if (file.error) return {{}, file.error};
    reports.value.text = reports.value.text && !toStandardOutput(file.value);
    reports.value.junit = JunitReport{.out = std::move(file.value)};
  }
  if (!markdownPath.empty()) {
    Result<MarkdownReport> markdown = openMarkdownReport(markdownPath, markdownLimit);
    if (markdown.error) return {{}, markdown.error};
    reports.value.text = reports.value.text && !toStandardOutput(markdown.value.out);
    reports.value.markdown = std::move(markdown.value);
  }
  if (!htmlPath.empty()) {
    Result<HtmlReport> html = openHtmlReport(htmlPath, std::move(htmlRun));
    if (html.error) return {{}, html.error};
    reports.value.text = reports.value.text && !toStandardOutput(html.value.out);
    reports.value.html = std::move(html.value);
  }
  return reports;
}

void noteCatalogue(Reports& reports, const CatalogueOrigin& origin, const RomConfigs& products,
                   const std::optional<std::vector<Finding>>& findings) {
  if (reports.json) noteCatalogue(*reports.json, origin, products.size(), findings);
  if (reports.junit && findings) addCatalogueCases(*reports.junit, origin.path, *findings);
  // A failed write is the spill's to hand back at the next one.
  if (reports.markdown && findings) addCatalogueFindings(*reports.markdown, origin.path, *findings);
  if (reports.html) noteCatalogue(*reports.html, origin, products, findings);
  if (!reports.verbose) return;
  std::string line = "catalogue: " + origin.path + " (" +
                     counted(static_cast<std::int64_t>(products.size()), "product", "products") +
                     ")";
  if (origin.foundBy == CatalogueSource::kWorkspace) {
    line += "; products.json beside the program could not be opened: " + origin.fallbackReason;
  }
  printErr(line + "\n");
}

Result<bool> reportResult(Reports& reports, const ImageResult& result) {
  if (result.problem) reports.entryAtFault = result.path;
  if (reports.text) {
    const Error lost = result.textAhead ? printOut(*result.textAhead) : printOut(textBlock(result));
    if (result.problem) return {false, result.problem};
    if (Error error = lost ? lost : endReportBlock()) return {false, error};
  }
  if (result.problem) return {false, result.problem};
  count(reports.counts, result);
  if (reports.verbose) reports.failing += failingLines(result);
  if (reports.junit) addTestCase(*reports.junit, result);
  if (reports.markdown) {
    if (Error error = addRow(*reports.markdown, result)) return {false, error};
  }
  if (reports.html) {
    if (Error error = addRow(*reports.html, result)) return {false, error};
  }
  if (reports.json) {
    if (Error error = addImage(*reports.json, result)) return {false, error};
  }
  return {result.outcome == ImageOutcome::kFits, {}};
}

Error reportGone(Reports& reports, const std::vector<std::string_view>& gone, bool failing) {
  if (reports.json) reports.json->gone.emplace(gone.begin(), gone.end());
  Error unwritten = reports.markdown ? addGone(*reports.markdown, gone) : Error{};
  if (reports.html && !unwritten) unwritten = addGone(*reports.html, gone);
  Error lost;
  for (const std::string_view path : gone) {
    if (reports.junit && failing) addGoneCase(*reports.junit, path);
    // The baseline's text, which may hold anything: never a control
    // character to the terminal.
    if (reports.text && !lost) {
      lost = printOut("Err: " + visibleText(path) + ": in the baseline, not found\n");
    }
  }
  return lost ? lost : unwritten;
}

Error reportRunFinding(Reports& reports, const std::string& finding) {
  if (reports.junit) addRunFailure(*reports.junit, finding);
  if (reports.json) reports.json->findings.push_back(finding);
  Error unwritten = reports.markdown ? addRunFinding(*reports.markdown, finding) : Error{};
  if (reports.html && !unwritten) unwritten = addRunFinding(*reports.html, finding);
  const Error lost = reports.text ? printOut("Err: " + finding + "\n") : Error{};
  return lost ? lost : unwritten;
}

std::vector<Error> finishReports(Reports& reports, Verdict verdict) {
  if (reports.verbose) printErr(reports.failing + countsSummary(reports.counts) + "\n");
  const Ending ending{.verdict = verdict};
  std::vector<Error> errors;
  for (const Kind kind : kKinds) {
    const ReportFile* out = fileOf(reports, kind);
    if (!out || toStandardOutput(*out)) continue;
    if (Error error = endGuarded(reports, kind, ending)) errors.push_back(std::move(error));
  }
  if (!errors.empty()) return errors;
  for (const Kind kind : kKinds) {
    ReportFile* out = fileOf(reports, kind);
    if (!out || toStandardOutput(*out)) continue;
    if (Error error = commitReportFile(*out)) return {error};
  }
  for (const Kind kind : kKinds) {
    const ReportFile* out = fileOf(reports, kind);
    if (!out || !toStandardOutput(*out)) continue;
    if (Error error = endGuarded(reports, kind, ending)) return {error};
  }
  return {};
}

std::vector<Error> finishReportsFatally(Reports& reports, const Error& problem) {
  const Ending ending{
      .verdict = Verdict::kFatal, .problem = problem, .entry = reports.entryAtFault};
  if (reports.verbose && !reports.failing.empty()) printErr(reports.failing);
  if (reports.verbose && !ending.entry.empty()) printErr("stopped at: " + ending.entry + "\n");
  std::vector<Error> errors;
  for (const Kind kind : kKinds) {
    ReportFile* out = fileOf(reports, kind);
    // What standard output was handed stays said.
    if (!out || out->failed || (toStandardOutput(*out) && out->finished)) continue;
    Error error = endGuarded(reports, kind, ending);
    if (!error && !toStandardOutput(*out)) error = commitReportFile(*out);
    if (error) errors.push_back(std::move(error));
  }
  return errors;
}
