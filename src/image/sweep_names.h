#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/glob.h"

// Images are named so unless the run says otherwise.
inline constexpr std::string_view kDefaultImagePattern = "*.trx";

// The names a sweep checks (-match) and the paths below its top that it
// leaves alone (-exclude), "/" between folders on every system.
struct SweepNames {
  std::vector<Glob> images;  // none: kDefaultImagePattern
  std::vector<Glob> excluded;
};

// Matched byte for byte, letter case and all.
bool isImageName(const SweepNames& names, std::string_view name);
// "FW.TRX", "fw.Trx": named as images are, but in another letter case, so
// the sweep passes them by.
bool isMiscasedImageName(const SweepNames& names, std::string_view name);
// Why such a name was passed by.
std::string miscasedReason(const SweepNames& names, std::string_view name);
bool isExcluded(const SweepNames& names, std::string_view pathBelowTop);
// The image patterns as a list: "*.trx", "*.img, uImage".
std::string imagePatternList(const SweepNames& names);
