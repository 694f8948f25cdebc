#include <isa-l/crc.h>

#include "platform/crc32.h"

namespace platform {

// ISA-L picks the widest carry-less multiply the processor has, which keeps
// checksumming faster than reading the file from the page cache; zlib's table
// method runs at a third of that speed.
std::uint32_t crc32(std::uint32_t crc, std::string_view bytes) {
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace platform
