/*
 * Opens the reports a run asks for, hands each event of the run to every writer in turn, and ends
 * them with a verdict. All state sits in one Reports value: the writers in a fixed order, the
 * running counts, and the entry that stopped the run. Results are counted as they are reported, so
 * the counts are complete only when the ending is written. A run that ends normally goes through
 * finishReports; finishReportsFatally writes a fatal ending, also over reports already finished.
 */
#include "report/reports.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "report/text_report.h"
#include "report/verbose_summary.h"

namespace {

// Returns a reference so that the caller can increment the counter in place. Whatever has no
// counter of its own falls through to corrupt, so pass only entries of a result's failures.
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

// An image with two failures, say kTooLarge and kCorrupt, adds one to failed but one to each of
// both kinds, so the kinds can sum to more than failed. An unswept result touches notSwept alone.
void count(ImageCounts& counts, const ImageResult& result) {
  if (result.kind == ResultKind::kUnswept) {
    ++counts.notSwept;
    return;
  }
  ++counts.images;
  if (result.outcome == ImageOutcome::kFits) ++counts.fits;
  if (result.outcome == ImageOutcome::kNotChecked) ++counts.notChecked;
  if (!result.failures.empty()) ++counts.failed;
  for (const ImageOutcome failure : result.failures) ++failureCount(counts, failure);
}

// The first report, in order, that could not write what it was handed.
Error firstFailure(const Reports& reports) {
  for (const auto& writer : reports.writers) {
    if (const Error& failure = writer->failure()) return failure;
  }
  return {};
}

bool goesTo(const ReportWriter& writer, Destination destination) {
  return writer.destination() == destination;
}

}  // namespace

Result<Reports> openReports(const ReportPaths& paths, const ReportSettings& settings,
                            bool verbose) {
  ReportWriters files;
  for (std::size_t format = 0; format < kReportFormatCount; ++format) {
    if (paths[format].empty()) continue;
    Result<std::unique_ptr<ReportWriter>> writer =
        kReportFormats[format].open(paths[format], settings);
    // Returning here destroys the writers opened so far, and their uncommitted temporary files go
    // with them.
    if (writer.error) return {{}, writer.error};
    // Put in place in the reverse order: the first format's last.
    files.insert(files.begin(), std::move(writer.value));
  }
  Result<Reports> reports;
  Reports& opened = reports.value;
  // Asked before the writers are moved out below, which leaves null pointers in files. With no
  // file report at all, none_of is true and the text is shown.
  opened.text = std::ranges::none_of(
      files, [](const auto& file) { return goesTo(*file, Destination::kStandardOutput); });
  if (opened.text) opened.writers.push_back(openTextWriter());
  if (verbose) opened.writers.push_back(openVerboseWriter());
  std::ranges::move(files, std::back_inserter(opened.writers));
  // The lookup is dereferenced unchecked, so kReportFormats must keep an entry named "json".
  opened.json = !paths[*reportFormatNamed("json")].empty();
  opened.times =
      std::ranges::any_of(opened.writers, [](const auto& writer) { return writer->showsTimes(); });
  opened.belowTop = std::ranges::any_of(opened.writers,
                                        [](const auto& writer) { return writer->namesBelowTop(); });
  return reports;
}

// A failed write is the report's to hand back at the next check.
void noteCatalogue(Reports& reports, const CatalogueOrigin& origin, const RomConfigs& romConfigs,
                   const std::optional<std::vector<Finding>>& findings) {
  const CatalogueRead catalogue{.origin = origin,
                                .products = romConfigs.size(),
                                .romConfigs = romConfigs,
                                .findings = findings};
  for (const auto& writer : reports.writers) writer->catalogueRead(catalogue);
}

// A report that cannot write the result stops it from reaching those after it.
Result<bool> reportResult(Reports& reports, const ImageResult& result) {
  // Such a result reaches neither add nor the counts; its path is kept for the fatal ending.
  if (result.problem) {
    reports.entryAtFault = result.path;
    for (const auto& writer : reports.writers) writer->stoppedAt(result);
    return {false, result.problem};
  }
  for (const auto& writer : reports.writers) {
    writer->add(result);
    if (const Error& failure = writer->failure()) return {false, failure};
  }
  // Reached only when every writer took the result, so one that failed to be written is not
  // counted.
  count(reports.counts, result);
  return {result.outcome == ImageOutcome::kFits, {}};
}

Error reportGone(Reports& reports, const std::vector<std::string_view>& gone, bool failing) {
  for (const auto& writer : reports.writers) writer->gone(gone, failing);
  return firstFailure(reports);
}

Error reportRunFinding(Reports& reports, const std::string& finding) {
  for (const auto& writer : reports.writers) writer->runFinding(finding);
  return firstFailure(reports);
}

// Nothing is put in place until every file and standard error report has its ending, and standard
// output comes last, once the files are in place.
std::vector<Error> finishReports(Reports& reports, Verdict verdict) {
  const Ending ending{.verdict = verdict, .counts = reports.counts};
  std::vector<Error> errors;
  for (const auto& writer : reports.writers) {
    if (goesTo(*writer, Destination::kStandardOutput)) continue;
    if (Error error = writer->end(ending)) errors.push_back(std::move(error));
  }
  if (!errors.empty()) return errors;
  for (const auto& writer : reports.writers) {
    if (!goesTo(*writer, Destination::kFile)) continue;
    // Stops at the first failure: if the junit report cannot be put in place, the json one, which
    // comes after it, is not committed.
    if (Error error = writer->commit()) return {error};
  }
  for (const auto& writer : reports.writers) {
    if (!goesTo(*writer, Destination::kStandardOutput)) continue;
    if (Error error = writer->end(ending)) return {error};
  }
  return {};
}

std::vector<Error> finishReportsFatally(Reports& reports, const Error& problem) {
  const Ending ending{.verdict = Verdict::kFatal,
                      .counts = reports.counts,
                      .problem = problem,
                      .entry = reports.entryAtFault};
  std::vector<Error> errors;
  for (const auto& writer : reports.writers) {
    // What standard output was handed stays said.
    if (writer->failure() ||
        (goesTo(*writer, Destination::kStandardOutput) && writer->finished())) {
      continue;
    }
    // For a report that finishReports already ended, this writes it again with the fatal verdict.
    // One report's failure does not keep the others from being written and committed.
    Error error = writer->end(ending);
    if (!error && goesTo(*writer, Destination::kFile)) error = writer->commit();
    if (error) errors.push_back(std::move(error));
  }
  return errors;
}
