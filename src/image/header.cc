/*
 * Turns the first bytes of an image into named fields. readRomHeader makes one read into a zeroed
 * array and hands the whole array to decodeHeader, which takes the fields off through a
 * ByteReader. Each take moves the same position on, so the order of statements in decodeHeader is
 * the layout of the header and must not change.
 */
#include "image/header.h"

#include <algorithm>
#include <utility>

namespace {

// Hands out the bytes of a header in order, words most significant byte first.
struct ByteReader {
  std::string_view bytes;
  std::size_t at = 0;

  std::uint8_t u8() { return static_cast<std::uint8_t>(bytes[at++]); }
  std::uint32_t u32() {
    std::uint32_t value = 0;
    // The first byte ends up highest: 27 05 19 56 grows from 0x27 through 0x2705 and 0x270519 to
    // 0x27051956.
    for (int i = 0; i < 4; ++i) value = value << 8 | u8();
    return value;
  }
  VersionT version() {
    VersionT value;
    value.Major = u8();
    value.Minor = u8();
    return value;
  }
};

constexpr std::uint32_t kImageMagic = 0x27051956;

}  // namespace

// The takes add up to 64 bytes: 28 for the words, 4 single bytes, 4 for two versions, 12 for the
// id and 16 for HW.
ImageHeaderT decodeHeader(std::string_view bytes) {
  ByteReader in{bytes};
  ImageHeaderT header;
  for (std::uint32_t* field : {&header.HdrMagic, &header.HdrCRC, &header.Time, &header.Size,
                               &header.Load, &header.EP, &header.DtCRC}) {
    *field = in.u32();
  }
  for (std::uint8_t* field : {&header.OS, &header.Arch, &header.Type, &header.Comp}) {
    *field = in.u8();
  }
  header.Tail.Kernel = in.version();
  header.Tail.Fs = in.version();
  for (std::uint8_t& byte : header.Tail.ProductId) byte = in.u8();
  for (VersionT& pair : header.Tail.HW) pair = in.version();
  return header;
}

std::string_view headerBytes(const RomHeader& header) {
  return {header.held.data(), header.length};
}

Result<RomHeader> readRomHeader(const platform::File& file) {
  Result<RomHeader> header;
  const Result<std::size_t> read = platform::readSome(file, header.value.held.data(), kHeaderSize);
  if (read.error) return {{}, read.error};
  if (read.value == 0) return {{}, {std::string(kEndOfFile)}};
  header.value.length = read.value;
  header.value.fields = decodeHeader({header.value.held.data(), kHeaderSize});
  return header;
}

bool hasImageMagic(const ImageHeaderT& header) { return header.HdrMagic == kImageMagic; }

std::string_view productId(const ImageHeaderT& header) {
  const auto& id = header.Tail.ProductId;
  const auto length = static_cast<std::size_t>(std::find(id.begin(), id.end(), 0) - id.begin());
  // Bytes may be viewed as characters.
  return {reinterpret_cast<const char*>(id.data()), length};
}
