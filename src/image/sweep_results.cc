#include "image/sweep_results.h"

#include <utility>

#include "platform/platform.h"

namespace {

ImageResult notChecked(std::string path, std::string reason) {
  ImageResult result;
  result.name = baseName(path, platform::kPathRules);
  result.path = std::move(path);
  result.reason = std::move(reason);
  result.image = false;
  return result;
}

}  // namespace

ImageResult unsweptEntry(std::string path, const Error& problem) {
  ImageResult result = notChecked(std::move(path), reasonOf(problem));
  result.problem = problem;
  result.swept = false;
  return result;
}

ImageResult miscasedImage(std::string path, const SweepNames& names) {
  const std::string reason = miscasedReason(names, baseName(path, platform::kPathRules));
  return notChecked(std::move(path), reason);
}
