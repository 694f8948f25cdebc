#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The CRC-32 of zlib's crc32 (the IEEE polynomial, bits reflected), carried
// on from `crc`, the value for the bytes before: 0 at the start.
std::uint32_t crc32(std::uint32_t crc, std::string_view bytes);

}  // namespace platform
