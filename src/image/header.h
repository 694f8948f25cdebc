#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/platform.h"

struct VersionT {
  std::uint8_t Major = 0;
  std::uint8_t Minor = 0;
};

// The product tail that fills the name field of a U-Boot legacy image header.
struct TAIL {
  VersionT Kernel;
  VersionT Fs;
  std::array<std::uint8_t, 12> ProductId{};
  std::array<VersionT, 8> HW{};
};

// The 64-byte header at the start of every image; its words are stored most
// significant byte first, as the boot loader reads them.
struct ImageHeaderT {
  std::uint32_t HdrMagic = 0;
  std::uint32_t HdrCRC = 0;
  std::uint32_t Time = 0;
  std::uint32_t Size = 0;
  std::uint32_t Load = 0;
  std::uint32_t EP = 0;
  std::uint32_t DtCRC = 0;
  std::uint8_t OS = 0;
  std::uint8_t Arch = 0;
  std::uint8_t Type = 0;
  std::uint8_t Comp = 0;
  TAIL Tail;
};

constexpr std::size_t kHeaderSize = 64;

// The error of a read that found nothing at all.
inline constexpr std::string_view kEndOfFile = "EOF";

ImageHeaderT decodeHeader(std::string_view bytes);  // takes kHeaderSize bytes

// A header as read: decoded as if zero bytes followed what the file held,
// and those bytes themselves, held in place rather than on the heap, since a
// sweep reads one for every image.
struct RomHeader {
  ImageHeaderT fields;
  std::array<char, kHeaderSize> held{};  // zero past `length`
  std::size_t length = 0;
};
std::string_view headerBytes(const RomHeader& header);  // those the file held

// The first kHeaderSize bytes or fewer, from one read request: as many as the
// file delivered. Nothing at all to read is the error "EOF".
Result<RomHeader> readRomHeader(const platform::File& file);

// The U-Boot image magic 0x27051956: the file's first bytes 27 05 19 56.
bool hasImageMagic(const ImageHeaderT& header);
// The id's bytes up to the first zero byte, or all twelve when there is none,
// viewed where `header` holds them.
std::string_view productId(const ImageHeaderT& header);
