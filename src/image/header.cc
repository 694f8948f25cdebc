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

Result<std::string> readNextBytes(const platform::File& file, std::size_t n) {
  Result<std::string> bytes{std::string(n, '\0'), {}};
  const Result<std::size_t> read = platform::readSome(file, bytes.value.data(), n);
  bytes.value.resize(read.value);
  if (read.error) bytes.error = read.error;
  if (!read.error && read.value == 0 && n > 0) bytes.error = {std::string(kEndOfFile)};
  return bytes;
}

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

Result<RomHeader> readRomHeader(const platform::File& file) {
  Result<std::string> bytes = readNextBytes(file, kHeaderSize);
  if (bytes.error) return {{}, bytes.error};
  std::string padded = bytes.value;
  padded.resize(kHeaderSize, '\0');
  return {{decodeHeader(padded), std::move(bytes.value)}, {}};
}

bool hasImageMagic(const ImageHeaderT& header) { return header.HdrMagic == kImageMagic; }

std::string productId(const ImageHeaderT& header) {
  const auto& id = header.Tail.ProductId;
  return std::string(id.begin(), std::find(id.begin(), id.end(), 0));
}
