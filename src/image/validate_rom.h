#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "catalogue/rom_config.h"
#include "image/image_result.h"
#include "image/sweep_names.h"
#include "platform/error.h"
#include "platform/platform.h"

// What a run asks of the checks beyond the default.
struct CheckSettings {
  bool verify = false;  // the header and data checksums, as the boot loader checks them
  bool strict = false;  // a name of an image in another letter case is noted, not skipped
  bool timed = false;   // each check's time is measured, for a report that shows it
  // A sweep names each image by its path below the swept directory, for a
  // report or a baseline that goes by it.
  bool belowTop = true;
  SweepNames names;  // of the images a sweep checks, and the paths it leaves alone
};

// Whole bytes decide, not the KiB the report shows; no product, no fit.
ImageOutcome sizeOutcome(const std::optional<std::int64_t>& maxRomSize, std::int64_t size);

// Checks an image already opened (or not) that was reached as `path` and is
// named `name` in the report. Nothing is printed.
ImageResult checkRom(Result<platform::File> opened, std::string_view name,
                     const RomConfigs& romConfigs, const CheckSettings& settings);
// The same into `result`, which a sweep reuses from image to image, keeping
// the room of its texts. Once `ending` is asked to stop, the result is no
// longer wanted and reading stops early.
void checkRomInto(ImageResult& result, Result<platform::File> opened, std::string_view name,
                  const RomConfigs& romConfigs, const CheckSettings& settings,
                  const std::stop_token& ending);

// Checks one image and hands its result to `sink`; yes when it fits.
Result<bool> validateRom(const std::string& path, const RomConfigs& romConfigs,
                         const CheckSettings& settings, const ResultSink& sink);
// The same for an image a list names, which goes by its path as listed.
Result<bool> validateListedRom(const std::string& path, const RomConfigs& romConfigs,
                               const CheckSettings& settings, const ResultSink& sink);
