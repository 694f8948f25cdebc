#pragma once

#include <cstdint>

enum class Verdict { kOk, kError, kFatal };

// Every result counts once in `images` and once in its outcome's count.
struct ImageCounts {
  std::int64_t images = 0;
  std::int64_t fits = 0;
  std::int64_t tooLarge = 0;
  std::int64_t unknownProduct = 0;
  std::int64_t corrupt = 0;
  std::int64_t notChecked = 0;
};
