#pragma once

#include <cstdint>

#include "image/image_result.h"
#include "platform/error.h"

struct ImageCounts {
  std::int64_t images = 0;
  std::int64_t fits = 0;
  std::int64_t tooLarge = 0;
  std::int64_t unknownProduct = 0;
};

// The outputs a run was asked for, and what they have been handed so far.
struct Reports {
  bool text = true;  // the report blocks and the verdict line on standard output
  ImageCounts counts;
};

// Hands one image's result, in sweep order, to every report; yes when the
// image fits. The problem of an image that could not be checked comes back.
Result<bool> reportResult(Reports& reports, const ImageResult& result);
