#include "image/sweep_results.h"

#include <algorithm>
#include <utility>

#include "platform/platform.h"

namespace {

constexpr std::string_view kImageExtension = ".trx";

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

bool hasMiscasedImageExtension(std::string_view name) {
  if (name.size() < kImageExtension.size() || name.ends_with(kImageExtension)) return false;
  const std::string_view extension = name.substr(name.size() - kImageExtension.size());
  return std::equal(extension.begin(), extension.end(), kImageExtension.begin(),
                    [](char a, char b) { return lowerCase(a) == b; });
}

ImageResult miscasedImage(std::string path) {
  return notChecked(std::move(path), "not checked: the extension is not exactly .trx");
}
