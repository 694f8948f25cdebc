#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_result.h"
#include "platform/error.h"

// The sizes of an earlier run's images, from its JSON report, by the exact
// bytes of the path below the swept directory; what this run finds is
// matched against them. Each path stands once.
// A report of many images stays small in memory: the paths lie end to end
// in one string, and an index in their byte order finds one by halving.
struct Baseline {
  struct Image {
    std::size_t pathEnd = 0;  // in `paths`; the path starts where the one before ends
    std::int64_t size = 0;
  };
  std::string paths;
  std::vector<Image> images;          // in the earlier report's order
  std::vector<std::uint32_t> byPath;  // into `images`, in byte order of the paths
  std::vector<bool> found;            // by this run, of each image
};

// `report` is read from `path`, which names it in errors. Only a complete
// report of this program serves: one that ended early is refused, and so is
// one with an image whose size is no byte count.
Result<Baseline> parseBaseline(std::istream& report, const std::string& path);
// Reads the report a piece at a time, never whole.
Result<Baseline> readBaseline(const std::string& path);

// Notes the result's size in the baseline, or that the baseline has no such
// image.
void compareWithBaseline(Baseline& baseline, ImageResult& result);
// The paths of the baseline's images that no result matched, in its order,
// as the baseline holds them.
std::vector<std::string_view> goneImages(const Baseline& baseline);
// Yes when the baseline has images and the run matched none of them: it was
// made from another folder, and nothing could be compared.
bool sharesNoImage(const Baseline& baseline);
