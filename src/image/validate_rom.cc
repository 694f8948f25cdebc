#include "image/validate_rom.h"

#include "image/header.h"
#include "image/report.h"
#include "platform/console.h"

Result<bool> validateRom(const std::string& path, const RomConfigs& romConfigs) {
  return validateOpenedRom(platform::openForReading(path), baseName(path, platform::kPathRules),
                           romConfigs);
}

Result<bool> validateOpenedRom(Result<platform::File> opened, std::string_view name,
                               const RomConfigs& romConfigs) {
  if (opened.error) return {false, opened.error};
  platform::File& file = opened.value;
  const Result<std::int64_t> size = platform::fileSize(file);
  if (size.error) {
    platform::closeFile(file);
    return {false, size.error};
  }
  printOut(kOpeningRule);
  const Result<ImageHeaderT> header = readRomHeader(file);
  // Only the header is needed: a large sweep must not hold files open.
  const Error closed = platform::closeFile(file);
  if (header.error) return {false, header.error};
  if (closed) return {false, closed};
  if (!hasImageMagic(header.value)) {
    return {false, {"file [" + std::string(name) + "] is not a valid ostrel firmware."}};
  }
  const std::string id = productId(header.value);
  const auto product = romConfigs.find(id);
  const ImageReport report =
      reportImage(name, id, product == romConfigs.end() ? nullptr : &product->second, size.value);
  printOut(report.lines);
  printOut(kClosingRule);
  endReportBlock();
  return {report.fits, {}};
}
