#include "image/not_an_image.h"

#include <cstdio>

namespace {

struct Signature {
  std::string_view start;
  std::string_view what;
};

// What turns up where an image belongs: an image written with its bytes
// swapped, and the files of a build that sit beside images.
constexpr Signature kSignatures[] = {
    {"\x56\x19\x05\x27", "magic bytes in reverse order (56 19 05 27)"},
    {"\x1f\x8b", "gzip data (1f 8b)"},
    {"\x7f"
     "ELF",
     "ELF executable"},
    {"PK\x03\x04", "ZIP archive"},
    {"PK\x05\x06", "ZIP archive"},  // an empty one
    {"PK\x07\x08", "ZIP archive"},  // one split in parts
};

constexpr std::size_t kBytesShown = 4;

std::string hexBytes(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

}  // namespace

std::string notAnImageReason(std::string_view firstBytes) {
  std::string reason = "not an image: ";
  for (const Signature& signature : kSignatures) {
    if (firstBytes.starts_with(signature.start)) return reason += signature.what;
  }
  return reason += "starts with " + hexBytes(firstBytes.substr(0, kBytesShown));
}
