#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "image/image_result.h"
#include "platform/error.h"

// The sizes of an earlier run's images, from its JSON report, by the path
// below the swept directory; what this run finds is matched against them.
struct Baseline {
  struct Image {
    std::string relativePath;
    std::int64_t size = 0;
    bool found = false;  // by this run
  };
  std::vector<Image> images;                            // in the earlier report's order
  std::unordered_map<std::string, std::size_t> byPath;  // into `images`
};

// `content` is the report as read from `path`, which names it in errors.
Result<Baseline> parseBaseline(std::string_view content, const std::string& path);
Result<Baseline> readBaseline(const std::string& path);

// Notes the result's size in the baseline, or that the baseline has no such
// image.
void compareWithBaseline(Baseline& baseline, ImageResult& result);
// The paths of the baseline's images that no result matched, in its order.
std::vector<std::string> goneImages(const Baseline& baseline);
