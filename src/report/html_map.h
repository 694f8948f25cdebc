#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/rom_config.h"

// One image as its product's flash map draws it.
struct MapImage {
  std::string name;  // below the root, as the table names it
  std::int64_t size = 0;
  std::optional<std::int64_t> baselineSize;
  std::string failure;  // the outcome's word, empty when it fits
};

// A product's flash as the catalogue divides it: the partitions that are
// not part of the image, in a fixed order, then what is left for it.
struct ProductMap {
  static constexpr std::size_t kPartitions = kPartitionFields.size();
  static constexpr std::size_t kImagesShown = 8;
  std::string productId;
  std::array<std::int64_t, kPartitions> partitions{};
  std::int64_t firmwareArea = 0;        // the image maximum
  std::optional<std::int64_t> minFree;  // in bytes, when -min-free is set
  std::int64_t images = 0;              // of this product in the run
  // The fullest images, fullest first: a product of many thousand images
  // still draws a map a person can read, and the table has them all.
  std::vector<MapImage> fullest;
};

ProductMap productMap(const OstrelRomConfig& product);
void addToMap(ProductMap& map, MapImage image);
// The map as HTML: a bar the width of the flash, divided into its
// partitions, a legend with their sizes, and under the firmware area a bar
// for each image shown, with its free space, the -min-free line and its size
// in the baseline; exact bytes in each part's title, the numbers in each
// bar's accessible name.
std::string renderMap(const ProductMap& map);
