#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

enum class ImageOutcome {
  kFits,
  kTooLarge,
  kUnknownProduct,
  kCorrupt,
  kLowHeadroom,  // fits, but with less room to spare than -min-free asks
  kGrewTooMuch,  // grew since the baseline by more than -max-growth allows
  kNotChecked
};

// What a result stands for.
enum class ResultKind {
  kUnchecked,     // an image that could not be opened, or sized
  kCheckStopped,  // an image opened and sized, whose check a problem then stopped
  kChecked,       // an image checked through: its outcome says how it did
  // No image, but a line of its own in the text report: a name an image's
  // would be but for its letter case, passed by.
  kPassedBy,
  // A directory the sweep could not go into, or an entry it could not tell
  // apart: counted apart from the images.
  kUnswept,
};

// What checking one image found; every report is rendered from these alone.
struct ImageResult {
  ResultKind kind = ResultKind::kUnchecked;
  std::string path;       // as reached: the directory as given, then the names below it
  std::string name;       // the base name, as the text report shows it
  std::string productId;  // from the header
  std::int64_t size = 0;  // in bytes
  std::optional<std::int64_t> maxRomSize;  // when the product is known
  // Below the swept directory, "/" between names (for one file, its base
  // name): the same image's name from run to run and platform to platform.
  std::string relativePath;
  // The one word for the result: corrupt before a size failure, which comes
  // before a broken budget, which comes before fits.
  ImageOutcome outcome = ImageOutcome::kNotChecked;
  // Every failure the checks found, in the order they found them: the size
  // (kTooLarge or kUnknownProduct), then kCorrupt, then the budgets; none
  // for an image that fits or was not checked.
  std::vector<ImageOutcome> failures;
  std::vector<std::string> findings;         // what -verify found wrong with the checksums
  std::string headroomFinding;               // why -min-free failed it
  std::string growthFinding;                 // why -max-growth failed it
  bool compared = false;                     // with a baseline, which may not have it
  std::optional<std::int64_t> baselineSize;  // the same image's there
  // Why the image or entry could not be checked: the end of the run, unless
  // the run goes on past such problems and sets it aside.
  Error problem;
  // Why it was not checked, as a result that stands in for the problem says:
  // what was found, without the path.
  std::string reason;
  double seconds = 0;  // spent checking it
  // Its budgets were met, and its text block made if wanted, on the thread
  // that checked it: nothing is left of them for its turn.
  bool readied = false;
  // The text report's block for it, when made ahead on the thread that
  // checked it (a block is never empty); otherwise the report makes it in
  // its turn.
  std::string textAhead;
  // The same for its object in the JSON report.
  std::string jsonAhead;
};

// Empties a result for the next image checked into it. Every text and list
// keeps its room, so that a sweep that checks into the same records
// allocates nothing for them once under way. The members are named all at
// once, so that one added without a line here does not compile.
inline void clearForNextImage(ImageResult& result) {
  auto& [kind, path, name, productId, size, maxRomSize, relativePath, outcome, failures, findings,
         headroomFinding, growthFinding, compared, baselineSize, problem, reason, seconds, readied,
         textAhead, jsonAhead] = result;
  kind = ResultKind::kUnchecked;
  for (std::string* text : {&path, &name, &productId, &relativePath, &headroomFinding,
                            &growthFinding, &reason, &textAhead, &jsonAhead}) {
    text->clear();
  }
  size = 0;
  maxRomSize.reset();
  outcome = ImageOutcome::kNotChecked;
  failures.clear();
  findings.clear();
  compared = false;
  baselineSize.reset();
  problem = {};
  seconds = 0;
  readied = false;
}

// An image, checked or not, as against an entry that is none.
inline bool isImage(const ImageResult& result) {
  return result.kind == ResultKind::kUnchecked || result.kind == ResultKind::kCheckStopped ||
         result.kind == ResultKind::kChecked;
}

// Its size was read, whether or not its check went through.
inline bool isSized(const ImageResult& result) {
  return result.kind == ResultKind::kCheckStopped || result.kind == ResultKind::kChecked;
}

// Where the checks hand each result, in sweep order, to mark as it needs and
// report: yes when the image fits; an error (the result's own problem, unless
// the run goes on past it) ends the run.
using ResultSink = std::function<Result<bool>(ImageResult&)>;
// Done to each result on the thread that made it, in no order, before the
// sink has it: only what depends on the result alone.
using ResultHook = std::function<void(ImageResult&)>;

// The change in bytes since the baseline, when both sizes are known: an
// image that could not be checked has no size to compare.
inline std::optional<std::int64_t> changeSinceBaseline(const ImageResult& result) {
  if (!result.baselineSize || result.outcome == ImageOutcome::kNotChecked) return std::nullopt;
  return result.size - *result.baselineSize;
}

// "1 byte", "2 bytes".
inline std::string byteCount(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// What a result that stands in for `problem` says, unless more is known: the
// system's own words, when the system made it.
inline std::string reasonOf(const Error& problem) {
  return problem.systemText.empty() ? problem.text : problem.systemText;
}
