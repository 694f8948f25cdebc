/*
 * Checks the wording given for known signatures, for bytes that match none and for input shorter
 * than a signature.
 */
#include "image/not_an_image.h"

#include <gtest/gtest.h>

namespace {

TEST(NotAnImageReason, NamesWhatTheFirstBytesShow) {
  // The zero bytes carry an explicit length because a view of the bare literal would end at the
  // first one. "PK\x03" completes no signature, so its three bytes appear in hex.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\x56\x19\x05\x27\x01", "magic bytes in reverse order (56 19 05 27)"},
      {"\x1f\x8b\x08\x00", "gzip data (1f 8b)"},
      {"\x1f\x8b", "gzip data (1f 8b)"},
      {"\x7f"
       "ELF\x02\x01",
       "ELF executable"},
      {"PK\x03\x04\x14", "ZIP archive"},
      {"PK\x05\x06", "ZIP archive"},
      {"PK\x07\x08", "ZIP archive"},
      {"\x27\x05\x19\x57", "starts with 27 05 19 57"},
      {"hello, world", "starts with 68 65 6c 6c"},
      {std::string_view("\0\0\0\0\0", 5), "starts with 00 00 00 00"},
      {"\x1f", "starts with 1f"},
      {"PK\x03", "starts with 50 4b 03"},
  };
  for (const auto& [bytes, reason] : cases) {
    EXPECT_EQ(notAnImageReason(bytes), "not an image: " + std::string(reason));
  }
}

}  // namespace
