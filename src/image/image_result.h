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

// What checking one image found; every report is rendered from these alone.
struct ImageResult {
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
  // Why the image could not be checked (outcome kNotChecked): the end of the
  // run, unless the run goes on past such problems.
  Error problem;
  // The file was opened and sized before the problem, so the text report's
  // opening rule stands before it.
  bool started = false;
  // Why it was not checked, as a result that stands in for the problem says:
  // what was found, without the path.
  std::string reason;
  // False for what is no image to check: a directory the sweep could not go
  // into, an entry it could not tell apart, a name it passed by; a line of
  // its own in the text report, not a block.
  bool image = true;
  // False for a directory the sweep could not go into, or an entry it could
  // not tell apart: counted apart from the images.
  bool swept = true;
  double seconds = 0;  // spent checking it
  // The text report's block for it, when made ahead on the thread that
  // checked it; otherwise the report makes it in its turn.
  std::optional<std::string> textAhead;
};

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
