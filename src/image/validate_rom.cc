#include "image/validate_rom.h"

#include "image/header.h"

ImageOutcome sizeOutcome(const std::optional<std::int64_t>& maxRomSize, std::int64_t size) {
  if (!maxRomSize) return ImageOutcome::kUnknownProduct;
  return size <= *maxRomSize ? ImageOutcome::kFits : ImageOutcome::kTooLarge;
}

ImageResult checkRom(Result<platform::File> opened, std::string_view name,
                     const RomConfigs& romConfigs) {
  ImageResult result;
  result.name = name;
  if (opened.error) {
    result.problem = opened.error;
    return result;
  }
  platform::File& file = opened.value;
  result.path = file.path;
  const Result<platform::FileStatus> status = platform::fileStatus(file);
  if (status.error) {
    platform::closeFile(file);
    result.problem = status.error;
    return result;
  }
  result.size = status.value.size;
  result.started = true;
  // A pipe or a device tells no size, and a size of 0 would always fit.
  if (status.value.kind == platform::FileKind::kOther) {
    platform::closeFile(file);
    result.problem = {"read " + file.path + ": not a regular file"};
    return result;
  }
  const Result<ImageHeaderT> header = readRomHeader(file);
  // Only the header is needed: a large sweep must not hold files open.
  const Error closed = platform::closeFile(file);
  result.problem = header.error ? header.error : closed;
  if (result.problem) return result;
  if (!hasImageMagic(header.value)) {
    result.problem = {"file [" + result.name + "] is not a valid ostrel firmware."};
    return result;
  }
  result.productId = productId(header.value);
  if (const auto product = romConfigs.find(result.productId); product != romConfigs.end()) {
    result.maxRomSize = product->second.MaxRomSize;
  }
  result.outcome = sizeOutcome(result.maxRomSize, result.size);
  return result;
}

Result<bool> validateRom(const std::string& path, const RomConfigs& romConfigs, Reports& reports) {
  ImageResult result =
      checkRom(platform::openForReading(path), baseName(path, platform::kPathRules), romConfigs);
  result.path = path;
  return reportResult(reports, result);
}
