#pragma once

#include <cstdint>

enum class Verdict { kOk, kError, kFatal };

// As the reports name it.
inline const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kOk:
      return "OK";
    case Verdict::kError:
      return "Error";
    case Verdict::kFatal:
      break;
  }
  return "fatal";
}

// An image counts once in `images` and once in `fits`, `failed` or
// `notChecked`; a failed one counts again under each failure it has, so that
// one both corrupt and too large is in `corrupt` and in `tooLarge`. What the
// sweep could not go into is no image: it counts in `notSwept` alone.
struct ImageCounts {
  std::int64_t images = 0;
  std::int64_t fits = 0;
  std::int64_t failed = 0;
  std::int64_t tooLarge = 0;
  std::int64_t unknownProduct = 0;
  std::int64_t corrupt = 0;
  std::int64_t lowHeadroom = 0;
  std::int64_t grewTooMuch = 0;
  std::int64_t notChecked = 0;
  std::int64_t notSwept = 0;
};
