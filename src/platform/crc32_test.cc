#include "platform/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Long enough for every wide path of a fast CRC, and of no round length.
std::string pattern() {
  std::string bytes((std::size_t{3} << 20) + 77, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
  }
  return bytes;
}

// The values zlib's crc32 gives (Python's zlib.crc32 computed them).
TEST(Crc32, IsZlibs) {
  EXPECT_EQ(platform::crc32(0, ""), 0u);
  EXPECT_EQ(platform::crc32(0, "123456789"), 0xcbf43926u);
  EXPECT_EQ(platform::crc32(0, pattern()), 0x23153426u);
}

TEST(Crc32, CarriesOnFromTheBytesBefore) {
  const std::string bytes = pattern();
  const std::string_view all(bytes);
  for (const std::size_t split : {std::size_t{1}, std::size_t{63}, std::size_t{4096} + 3,
                                  std::size_t{1} << 20, bytes.size() - 1}) {
    const std::uint32_t head = platform::crc32(0, all.substr(0, split));
    EXPECT_EQ(platform::crc32(head, all.substr(split)), 0x23153426u) << split;
  }
}

}  // namespace
