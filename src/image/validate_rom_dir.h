#pragma once

#include <string>

#include "catalogue/rom_config.h"
#include "image/validate_rom.h"
#include "platform/error.h"

// Checks every image (a name ending in ".trx") of the tree under `dir`, depth
// first in byte order of the names; yes only when every one fits. A directory
// named like an image is swept first and then checked as one.
// Named like an image in another letter case, a file is noted with -strict.
// With `threads` above 1, that many threads check the regular files ahead of
// the report, which shows exactly what checking one image at a time shows.
Result<bool> ValidateRomDir(const std::string& dir, const RomConfigs& romConfigs,
                            const CheckSettings& settings, int threads, const ResultSink& sink);
