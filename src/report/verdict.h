#pragma once

#include <cstdint>

enum class Verdict { kOk, kError, kFatal };

struct ImageCounts {
  std::int64_t images = 0;
  std::int64_t fits = 0;
  std::int64_t tooLarge = 0;
  std::int64_t unknownProduct = 0;
};
