/*
 * Sends all 256 byte values through both directions, then tries capitals, the empty text and
 * malformed input.
 */
#include "report/name_hex.h"

#include <gtest/gtest.h>

namespace {

TEST(NameHex, KeepsEveryByte) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  const std::string hex = hexOf(bytes);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
  EXPECT_EQ(bytesOfHex(hex), bytes);
  EXPECT_EQ(bytesOfHex("62FF"), "b\xff");
  EXPECT_EQ(bytesOfHex(""), "");
  // The explicit length keeps the NUL, so that text is even and fails on its digit, not its
  // length.
  const std::string_view broken[] = {"6", "62f", "6g", "0x62", " 62", std::string_view("6\0", 2)};
  for (const std::string_view text : broken) EXPECT_EQ(bytesOfHex(text), std::nullopt) << text;
}

}  // namespace
