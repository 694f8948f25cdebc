/*
 * Tells on standard error which catalogue is in use as soon as it is read, and holds back the
 * lines of failing images until the run ends. Each added result goes through failingLines into one
 * string, which writeEnding prints ahead of the counts, or ahead of the entry a fatal run stopped
 * at.
 */
#include "report/verbose_summary.h"

#include <cstdint>
#include <vector>

#include "platform/console.h"
#include "platform/utf8.h"
#include "report/wording.h"

// The path may hold anything: never a control character to the terminal.
std::string failingLines(const ImageResult& result) {
  if (result.outcome == ImageOutcome::kFits) return {};
  std::vector<std::string> texts = failureTexts(result);
  // failureTexts has no words for an image that was not checked, so its reason stands in.
  if (texts.empty()) texts.push_back(result.reason);
  const std::string lead = "failing: " + visibleText(result.path) + ": ";
  std::string lines;
  // An image both too large and corrupt with two findings gives three lines, each with the same
  // lead.
  for (const std::string& text : texts) lines += lead + visibleText(text) + "\n";
  return lines;
}

namespace {

// Nowhere is left to report a loss of standard error itself.
class VerboseSummary final : public ReportWriter {
 public:
  Destination destination() const override { return Destination::kStandardError; }
  bool namesBelowTop() const override { return false; }
  void catalogueRead(const CatalogueRead& catalogue) override {
    const CatalogueOrigin& origin = catalogue.origin;
    std::string line =
        "catalogue: " + origin.path + " (" +
        counted(static_cast<std::int64_t>(catalogue.products), "product", "products") + ")";
    if (origin.foundBy == CatalogueSource::kWorkspace) {
      line += "; products.json beside the program could not be opened: " + origin.fallbackReason;
    }
    printErr(line + "\n");
  }
  // Said before the counts.
  void add(const ImageResult& result) override { failing += failingLines(result); }
  const Error& failure() const override { return none; }

 private:
  Error writeEnding(const Ending& ending, bool /*again*/) override {
    if (ending.verdict != Verdict::kFatal) {
      // Each failing line brings its own line end, so the counts start on a fresh line.
      printErr(failing + countsSummary(ending.counts) + "\n");
      return {};
    }
    if (!failing.empty()) printErr(failing);
    if (!ending.entry.empty()) printErr("stopped at: " + ending.entry + "\n");
    return {};
  }
  // Dropping the error keeps `none` empty, so failure() never reports a loss.
  void remember(const Error& /*error*/) override {}

  std::string failing;
  Error none;
};

}  // namespace

std::unique_ptr<ReportWriter> openVerboseWriter() { return std::make_unique<VerboseSummary>(); }
