#include "image/validate_rom_dir.h"

#include <utility>

#include "image/sweep_path.h"
#include "image/sweep_results.h"
#include "image/validate_rom.h"
#include "platform/platform.h"

namespace {

struct Sweep {
  SweepPath path;
  const RomConfigs& romConfigs;
  const CheckSettings& settings;
  Reports& reports;
  bool allFit = true;
};

bool isImageName(std::string_view name) { return name.ends_with(".trx"); }

// Only what a listing cannot tell apart needs its own look.
bool mayBeDirectory(const platform::DirEntry& entry) {
  return entry.kind == platform::EntryKind::kDirectory ||
         entry.kind == platform::EntryKind::kUnknown;
}

Result<bool> isDirectory(const platform::File& dir, const platform::DirEntry& entry) {
  if (entry.kind == platform::EntryKind::kUnknown) {
    return platform::entryIsDirectory(dir, entry);
  }
  return {entry.kind == platform::EntryKind::kDirectory, {}};
}

// A directory's close changes nothing that was read, so its error is no news.
void closeReleased(SweepPath& path) {
  for (platform::File& dir : path.released) platform::closeFile(dir);
  path.released.clear();
}

// Folds one result's verdict in; its problem ends the run unless the reports
// keep going.
Error report(Sweep& sweep, ImageResult result) {
  const Result<bool> fits = reportResult(sweep.reports, std::move(result));
  sweep.allFit = sweep.allFit && fits.value;
  return fits.error;
}

// Checks `entry`, listed in the deepest level.
Error checkImage(Sweep& sweep, const platform::DirEntry& entry) {
  if (Error error = holdDeepest(sweep.path)) return error;
  const platform::File& dir = sweep.path.levels.back().dir;
  return report(sweep, checkRom(platform::openEntry(dir, entry), entry.name, sweep.romConfigs,
                                sweep.settings));
}

// A subdirectory, or what may be one, that the sweep cannot go into is a
// result of its own.
Error enterOrReport(Sweep& sweep, const platform::DirEntry& entry, bool image) {
  const platform::File& dir = sweep.path.levels.back().dir;
  const std::string path = platform::entryPath(dir, entry.name);
  const Result<bool> directory = isDirectory(dir, entry);
  if (directory.error) return report(sweep, unsweptEntry(path, directory.error));
  if (!directory.value) return image ? checkImage(sweep, entry) : Error{};
  if (Error error = enter(sweep.path, entry, image)) {
    return report(sweep, unsweptEntry(path, error));
  }
  return {};
}

// One step of the walk: the next entry of the deepest level, or leaving that
// level once it has none left.
Error step(Sweep& sweep) {
  Level& level = sweep.path.levels.back();
  if (level.next == level.entries.size()) {
    const bool image = level.isImage;
    const platform::DirEntry entry = level.entry;
    leave(sweep.path);
    return image ? checkImage(sweep, entry) : Error{};
  }
  const platform::DirEntry entry = level.entries[level.next++];
  const bool image = isImageName(entry.name);
  if (!mayBeDirectory(entry) && !image &&
      !(sweep.settings.strict && hasMiscasedImageExtension(entry.name))) {
    return {};
  }
  if (Error error = holdDeepest(sweep.path)) return error;
  if (mayBeDirectory(entry)) return enterOrReport(sweep, entry, image);
  if (image) return checkImage(sweep, entry);
  return report(sweep,
                miscasedImage(platform::entryPath(sweep.path.levels.back().dir, entry.name)));
}

}  // namespace

// The walk keeps its own stack, so a deep tree cannot overflow the program's.
Result<bool> ValidateRomDir(const std::string& dir, const RomConfigs& romConfigs,
                            const CheckSettings& settings, Reports& reports) {
  Sweep sweep{{}, romConfigs, settings, reports};
  Error error = enterTop(sweep.path, dir);
  while (!error && !sweep.path.levels.empty()) {
    error = step(sweep);
    closeReleased(sweep.path);
  }
  while (!sweep.path.levels.empty()) leave(sweep.path);
  closeReleased(sweep.path);
  return {sweep.allFit && !error, error};
}
