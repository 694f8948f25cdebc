#include <zlib.h>

#include <algorithm>

#include "platform/crc32.h"

namespace platform {

// ISA-L has no Windows build among the cross toolchain's packages; zlib,
// linked statically, has.
std::uint32_t crc32(std::uint32_t crc, std::string_view bytes) {
  const auto* next = reinterpret_cast<const Bytef*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {  // zlib counts in uInt
    const auto part = static_cast<uInt>(std::min<std::size_t>(left, 1U << 30));
    crc = ::crc32(crc, next, part);
    next += part;
    left -= part;
  }
  return crc;
}

}  // namespace platform
