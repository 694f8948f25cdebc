/*
 * Turns an opened image, or the error from opening it, into an ImageResult. Both validate
 * functions open the path and go through checkRom, while checkRomInto fills a record the caller
 * supplies. Either way the size comes first, then the header, the product's limit and, if asked
 * for, the checksums. A problem on the way ends the check through giveUp, and the file is closed
 * before the result goes back.
 */
#include "image/validate_rom.h"

#include <chrono>
#include <utility>

#include "image/checksums.h"
#include "image/header.h"
#include "image/not_an_image.h"

namespace {

// An image sized before its check stopped keeps what was found of it.
void giveUp(ImageResult& result, Error problem, std::string reason = "") {
  // Before the size is known the kind is not yet kChecked, so a failed open or status call leaves
  // it as it was.
  if (result.kind == ResultKind::kChecked) result.kind = ResultKind::kCheckStopped;
  result.outcome = ImageOutcome::kNotChecked;
  result.failures.clear();
  // The reason has to be taken before the next line moves the problem away.
  result.reason = reason.empty() ? reasonOf(problem) : std::move(reason);
  result.problem = std::move(problem);
}

Error notFirmware(const std::string& name) {
  return {"file [" + name + "] is not a valid ostrel firmware."};
}

// A header cut short holds no checksum to check; it is no firmware to the
// boot loader.
bool headerCutShort(const RomHeader& header, const CheckSettings& settings, ImageResult& result) {
  // Without verify a short header passes here, and the image is still judged by its size.
  if (!settings.verify || header.length == kHeaderSize) return false;
  giveUp(result, notFirmware(result.name),
         "header cut short: " + std::to_string(header.length) + " of " +
             std::to_string(kHeaderSize) + " bytes");
  return true;
}

void verify(const platform::File& file, const RomHeader& header, ImageResult& result,
            const std::stop_token& ending) {
  Result<std::vector<std::string>> failed = verifyChecksums(file, header, result.size, ending);
  // Giving up here also withdraws a size verdict already recorded, since giveUp clears the
  // failures and resets the outcome to kNotChecked.
  if (failed.error) return giveUp(result, std::move(failed.error));
  if (failed.value.empty()) return;
  // Corruption takes over as the outcome, but the failures keep both: an image too large with a
  // bad checksum lists kTooLarge, then kCorrupt.
  result.outcome = ImageOutcome::kCorrupt;
  result.failures.push_back(ImageOutcome::kCorrupt);
  for (std::string& finding : failed.value) result.findings.push_back(std::move(finding));
}

void checkOpenRom(const platform::File& file, const RomConfigs& romConfigs,
                  const CheckSettings& settings, const std::stop_token& ending,
                  ImageResult& result) {
  const Result<platform::FileStatus> status = platform::fileStatus(file);
  if (status.error) return giveUp(result, status.error);
  result.size = status.value.size;
  // Checked, unless a problem stops it from here on.
  result.kind = ResultKind::kChecked;
  // A pipe or a device tells no size, and a size of 0 would always fit.
  if (status.value.kind == platform::FileKind::kOther) {
    return giveUp(result, {"read " + file.path + ": not a regular file"}, "not a regular file");
  }
  const Result<RomHeader> header = readRomHeader(file);
  if (header.error) {
    // The empty text makes giveUp derive the reason from the error itself.
    return giveUp(result, header.error, header.error.text == kEndOfFile ? "empty file" : "");
  }
  if (!hasImageMagic(header.value.fields)) {
    return giveUp(result, notFirmware(result.name), notAnImageReason(headerBytes(header.value)));
  }
  if (headerCutShort(header.value, settings, result)) return;
  const std::string_view id = productId(header.value.fields);
  // An id the configs lack is no error here: no limit is set from them, and sizeOutcome answers
  // kUnknownProduct when there is none.
  if (const auto product = romConfigs.find(id); product != romConfigs.end()) {
    result.maxRomSize = product->second.MaxRomSize;
  }
  result.productId = id;
  result.outcome = sizeOutcome(result.maxRomSize, result.size);
  if (result.outcome != ImageOutcome::kFits) result.failures.push_back(result.outcome);
  if (settings.verify) verify(file, header.value, result, ending);
}

void checkUntimed(ImageResult& result, Result<platform::File>& opened, std::string_view name,
                  const RomConfigs& romConfigs, const CheckSettings& settings,
                  const std::stop_token& ending) {
  // Set before the checks, because their messages quote result.name.
  result.name = name;
  if (opened.error) {
    result.path = std::move(opened.value.path);
    return giveUp(result, opened.error);
  }
  platform::File& file = opened.value;
  checkOpenRom(file, romConfigs, settings, ending, result);
  // Only what the checks need is read: a large sweep must not hold files open.
  const Error closed = platform::closeFile(file);
  // A failed close withdraws even a finished verdict, but does not replace an earlier problem.
  if (closed && !result.problem) giveUp(result, closed);
  // The path is moved out last, since checkOpenRom still reads it from the file for its message.
  result.path = std::move(file.path);
}

}  // namespace

ImageOutcome sizeOutcome(const std::optional<std::int64_t>& maxRomSize, std::int64_t size) {
  if (!maxRomSize) return ImageOutcome::kUnknownProduct;
  // The limit itself still fits: with a limit of 1000 bytes, 1000 gives kFits and 1001 gives
  // kTooLarge.
  return size <= *maxRomSize ? ImageOutcome::kFits : ImageOutcome::kTooLarge;
}

void checkRomInto(ImageResult& result, Result<platform::File> opened, std::string_view name,
                  const RomConfigs& romConfigs, const CheckSettings& settings,
                  const std::stop_token& ending) {
  clearForNextImage(result);
  // Two readings of the clock would be a good part of a quick check's time.
  if (!settings.timed) return checkUntimed(result, opened, name, romConfigs, settings, ending);
  const auto start = std::chrono::steady_clock::now();
  checkUntimed(result, opened, name, romConfigs, settings, ending);
  // The time covers checking and closing but not opening, as the file arrives already opened.
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ImageResult checkRom(Result<platform::File> opened, std::string_view name,
                     const RomConfigs& romConfigs, const CheckSettings& settings) {
  ImageResult result;
  // A default stop token can never be asked to stop, so this check runs to its end.
  checkRomInto(result, std::move(opened), name, romConfigs, settings, {});
  return result;
}

namespace {

Result<bool> validateRomAs(const std::string& path, std::string relativePath,
                           const RomConfigs& romConfigs, const CheckSettings& settings,
                           const ResultSink& sink) {
  ImageResult result = checkRom(platform::openForReading(path),
                                baseName(path, platform::kPathRules), romConfigs, settings);
  // Replaces the path the check left with the caller's own spelling, before the sink sees the
  // result.
  result.path = path;
  result.relativePath = std::move(relativePath);
  return sink(result);
}

}  // namespace

Result<bool> validateRom(const std::string& path, const RomConfigs& romConfigs,
                         const CheckSettings& settings, const ResultSink& sink) {
  return validateRomAs(path, std::string(baseName(path, platform::kPathRules)), romConfigs,
                       settings, sink);
}

Result<bool> validateListedRom(const std::string& path, const RomConfigs& romConfigs,
                               const CheckSettings& settings, const ResultSink& sink) {
  return validateRomAs(path, listedRelativePath(path, platform::kPathRules), romConfigs, settings,
                       sink);
}
