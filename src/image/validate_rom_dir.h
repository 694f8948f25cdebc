#pragma once

#include <string>

#include "catalogue/rom_config.h"
#include "image/validate_rom.h"
#include "platform/error.h"

// What a sweep found, for the entry to judge the run by.
struct SweepSummary {
  bool allFit = true;
  // Any image, checked or not, as against directories the sweep could not go
  // into and names it passed by.
  bool imageFound = false;
};

// Checks every image (a name ending in ".trx") of the tree under `dir`, depth
// first in byte order of the names, handing each result to `sink`. A directory
// named like an image is swept first and then checked as one.
// Named like an image in another letter case, a file is noted with -strict.
// With `threads` other than 1, worker threads (at most `threads`, or as many as
// keep the file system or the processors busy for 0) check the regular files
// ahead of the report, which shows exactly what checking one image at a time
// shows.
// Each result meets `ahead` first, on whichever thread made it.
Result<SweepSummary> ValidateRomDir(const std::string& dir, const RomConfigs& romConfigs,
                                    const CheckSettings& settings, int threads,
                                    const ResultHook& ahead, const ResultSink& sink);
