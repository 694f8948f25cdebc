/*
 * Builds the results of entries reported without a check, through one helper that fills in name,
 * path and reason.
 */
#include "image/sweep_results.h"

#include <utility>

#include "platform/platform.h"

namespace {

ImageResult notChecked(ResultKind kind, std::string path, std::string reason) {
  ImageResult result{.kind = kind};
  // Needs `path` whole, so it comes before the move.
  result.name = baseName(path, platform::kPathRules);
  result.path = std::move(path);
  result.reason = std::move(reason);
  return result;
}

}  // namespace

ImageResult unsweptEntry(std::string path, const Error& problem) {
  ImageResult result = notChecked(ResultKind::kUnswept, std::move(path), reasonOf(problem));
  result.problem = problem;
  return result;
}

ImageResult miscasedImage(std::string path, const SweepNames& names) {
  // Made first: within the call below, `path` might already be moved from.
  const std::string reason = miscasedReason(names, baseName(path, platform::kPathRules));
  return notChecked(ResultKind::kPassedBy, std::move(path), reason);
}
