#include "image/checksums.h"

#include <algorithm>
#include <cstdio>

#include "image/header.h"
#include "platform/crc32.h"

namespace {

constexpr std::size_t kHeaderCrcAt = 4;

// Large enough that a read costs little beside the checksum, small enough to
// stay in the processor's cache between the two.
constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

std::string mismatch(const char* what, std::uint32_t stored, std::uint32_t computed) {
  char text[80];
  std::snprintf(text, sizeof text, "%s checksum is 0x%08x, computed 0x%08x", what, stored,
                computed);
  return text;
}

std::string shortData(std::int64_t held, std::uint32_t said) {
  return "image holds " + std::to_string(held) + " data bytes, header says " + std::to_string(said);
}

struct DataRead {
  std::uint32_t crc = 0;
  std::int64_t count = 0;  // less than asked when the file ended first
};

// In blocks, so that no image is ever held in memory whole, and a run that
// ends need not wait for the rest of a large one.
Result<DataRead> readData(const platform::File& file, std::int64_t size,
                          const std::stop_token& ending) {
  Result<DataRead> data;
  std::string block(kBlockSize, '\0');
  while (data.value.count < size) {
    if (ending.stop_requested()) {
      return {{}, {"read " + file.path + ": the run is ending"}};
    }
    const auto wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(size - data.value.count, kBlockSize));
    const Result<std::size_t> read = platform::readSome(file, block.data(), wanted);
    if (read.error) return {{}, read.error};
    if (read.value == 0) break;
    data.value.crc = platform::crc32(data.value.crc, std::string_view(block.data(), read.value));
    data.value.count += static_cast<std::int64_t>(read.value);
  }
  return data;
}

}  // namespace

Result<std::vector<std::string>> verifyChecksums(const platform::File& file,
                                                 const RomHeader& header, std::int64_t size,
                                                 const std::stop_token& ending) {
  Result<std::vector<std::string>> failed;
  std::string unsummed(headerBytes(header));
  unsummed.replace(kHeaderCrcAt, 4, 4, '\0');
  const std::uint32_t headerCrc = header.fields.HdrCRC;
  const std::uint32_t computedHeaderCrc = platform::crc32(0, unsummed);
  if (headerCrc != computedHeaderCrc) {
    failed.value.push_back(mismatch("header", headerCrc, computedHeaderCrc));
  }
  const std::uint32_t dataSize = header.fields.Size;
  const std::int64_t held =
      std::max<std::int64_t>(size - static_cast<std::int64_t>(kHeaderSize), 0);
  if (held < dataSize) {
    failed.value.push_back(shortData(held, dataSize));
    return failed;
  }
  const Result<DataRead> data = readData(file, dataSize, ending);
  if (data.error) return {{}, data.error};
  const std::uint32_t dataCrc = header.fields.DtCRC;
  if (data.value.count < dataSize) {
    failed.value.push_back(shortData(data.value.count, dataSize));  // cut while being read
  } else if (data.value.crc != dataCrc) {
    failed.value.push_back(mismatch("data", dataCrc, data.value.crc));
  }
  return failed;
}
