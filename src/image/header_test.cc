/*
 * Builds headers byte by byte and checks what decodeHeader, hasImageMagic and productId make of
 * them, with no file involved.
 */
#include "image/header.h"

#include <gtest/gtest.h>

namespace {

std::string headerBytes(std::string_view magic, std::string_view id) {
  std::string bytes(kHeaderSize, '\0');
  bytes.replace(0, magic.size(), magic);
  // The id starts at 36, after seven words, four single bytes and two versions of two bytes.
  bytes.replace(36, id.size(), id);
  return bytes;
}

constexpr std::string_view kMagic = "\x27\x05\x19\x56";

TEST(DecodeHeader, TestsTheMagicInFileOrder) {
  EXPECT_TRUE(hasImageMagic(decodeHeader(headerBytes(kMagic, ""))));
  // The magic reversed, which would pass if words were read least significant byte first.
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
    // Cut to twelve bytes, so that a longer text does not run into the fields after the id.
    bytes.replace(36, std::min<std::size_t>(field.size(), 12), field.substr(0, 12));
    EXPECT_EQ(productId(decodeHeader(bytes)), id);
  }
}

}  // namespace
