#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

// A property every input must keep. The fuzz build defines NDEBUG like any
// optimized build, so `assert` would check nothing; a broken property aborts,
// which libFuzzer reports as a finding with the input that broke it.
inline void invariant(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", property);
  std::abort();
}

// The range of a derived MaxRomSize: a flash size less seven partition sizes,
// each within signed 32 bits.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kLowestMaxRomSize = kInt32Min - 7 * kInt32Max;
constexpr std::int64_t kHighestMaxRomSize = kInt32Max - 7 * kInt32Min;
