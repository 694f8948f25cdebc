#include "report/reports.h"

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

}  // namespace

Result<Reports> openReports(const std::string& jsonPath, const std::string& junitPath,
                            const std::string& markdownPath, bool verbose) {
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
    Result<MarkdownReport> markdown = openMarkdownReport(markdownPath);
    if (markdown.error) return {{}, markdown.error};
    reports.value.text = reports.value.text && !toStandardOutput(markdown.value.out);
    reports.value.markdown = std::move(markdown.value);
  }
  return reports;
}

void noteCatalogue(Reports& reports, const CatalogueOrigin& origin, std::size_t products,
                   const std::optional<std::vector<Finding>>& findings) {
  if (reports.json) noteCatalogue(*reports.json, origin, products, findings);
  if (reports.junit && findings) addCatalogueCases(*reports.junit, origin.path, *findings);
  // A failed write is the spill's to hand back at the next one.
  if (reports.markdown && findings) addCatalogueFindings(*reports.markdown, origin.path, *findings);
  if (!reports.verbose) return;
  std::string line = "catalogue: " + origin.path + " (" + std::to_string(products) + " products)";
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
  if (reports.junit) addTestCase(*reports.junit, result);
  if (reports.markdown) {
    if (Error error = addRow(*reports.markdown, result)) return {false, error};
  }
  if (reports.json) {
    if (Error error = addImage(*reports.json, result)) return {false, error};
  }
  return {result.outcome == ImageOutcome::kFits, {}};
}

Error reportGone(Reports& reports, const std::vector<std::string_view>& gone, bool failing) {
  if (reports.json) reports.json->gone.emplace(gone.begin(), gone.end());
  const Error unwritten = reports.markdown ? addGone(*reports.markdown, gone) : Error{};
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
  const Error unwritten = reports.markdown ? addRunFinding(*reports.markdown, finding) : Error{};
  const Error lost = reports.text ? printOut("Err: " + finding + "\n") : Error{};
  return lost ? lost : unwritten;
}

std::vector<Error> finishReports(Reports& reports, Verdict verdict, Error problem) {
  const bool fatal = verdict == Verdict::kFatal;
  const std::string entry = fatal ? reports.entryAtFault : "";
  if (reports.verbose && !fatal) printErr(countsSummary(reports.counts) + "\n");
  if (reports.verbose && !entry.empty()) printErr("stopped at: " + entry + "\n");
  // A report that cannot be finished ends the run: those finished after it
  // say so. The JUnit report, complete in memory until now, comes last.
  const auto ended = [&](const Error& unfinished) {
    if (!unfinished || verdict == Verdict::kFatal) return;
    verdict = Verdict::kFatal;
    problem = unfinished;
  };
  if (reports.json) ended(finishJson(*reports.json, reports.counts, verdict, problem, entry));
  if (reports.markdown) {
    ended(finishMarkdown(*reports.markdown, reports.counts, verdict, problem, entry));
  }
  if (reports.junit) finishJunit(*reports.junit, verdict, problem, entry);
  std::vector<Error> errors;
  for (ReportFile* report : {reports.json ? &reports.json->out : nullptr,
                             reports.markdown ? &reports.markdown->out : nullptr,
                             reports.junit ? &reports.junit->out : nullptr}) {
    if (!report) continue;
    if (Error error = commitReportFile(*report)) errors.push_back(std::move(error));
  }
  return errors;
}
