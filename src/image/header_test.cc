#include "image/header.h"

#include <gtest/gtest.h>

namespace {

std::string headerBytes(std::string_view magic, std::string_view id) {
  std::string bytes(kHeaderSize, '\0');
  bytes.replace(0, magic.size(), magic);
  bytes.replace(36, id.size(), id);
  return bytes;
}

constexpr std::string_view kMagic = "\x27\x05\x19\x56";

TEST(DecodeHeader, ReadsFieldsLeastSignificantByteFirst) {
  std::string bytes = headerBytes(kMagic, "DEMO-1");
  bytes.replace(12, 4, "\x01\x02\x03\x04");
  bytes.replace(28, 6, "\x05\x06\x07\x08\x09\x0A");
  bytes[63] = '\x7F';
  const ImageHeaderT header = decodeHeader(bytes);
  EXPECT_EQ(header.HdrMagic, 0x56190527u);
  EXPECT_EQ(header.Size, 0x04030201u);
  EXPECT_EQ(header.OS, 5);
  EXPECT_EQ(header.Comp, 8);
  EXPECT_EQ(header.Tail.Kernel.Major, 9);
  EXPECT_EQ(header.Tail.Kernel.Minor, 10);
  EXPECT_EQ(header.Tail.HW[7].Minor, 0x7F);
}

TEST(DecodeHeader, TestsTheMagicInFileOrder) {
  EXPECT_TRUE(hasImageMagic(decodeHeader(headerBytes(kMagic, ""))));
  EXPECT_FALSE(hasImageMagic(decodeHeader(headerBytes("\x56\x19\x05\x27", ""))));
  EXPECT_FALSE(hasImageMagic(decodeHeader(headerBytes("\x27\x05\x19\x57", ""))));
}

TEST(DecodeHeader, ProductIdEndsAtTheFirstZeroByte) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("DEMO-1\0garbag", 13), "DEMO-1"},
      {"ELEVEN-CHAR", "ELEVEN-CHAR"},
      {"TWELVE-CHARS", "TWELVE-CHARS"},
      {"TWELVE-CHARS-AND-MORE", "TWELVE-CHARS"},
      {std::string("\0ABC", 4), ""},
      {" Mixed\xFF\xC3\xA9 ", " Mixed\xFF\xC3\xA9 "},
  };
  for (const auto& [field, id] : cases) {
    std::string bytes = headerBytes(kMagic, "");
    bytes.replace(36, std::min<std::size_t>(field.size(), 12), field.substr(0, 12));
    EXPECT_EQ(productId(decodeHeader(bytes)), id);
  }
}

}  // namespace
