#include "image/validate_rom_dir.h"

#include <utility>

#include "image/read_ahead.h"
#include "image/sweep_path.h"
#include "image/sweep_results.h"
#include "image/validate_rom.h"
#include "platform/path.h"
#include "platform/platform.h"

namespace {

struct Sweep {
  const std::string& root;
  SweepPath path;
  ReadAhead& ahead;
  const RomConfigs& romConfigs;
  const CheckSettings& settings;
  const ResultSink& sink;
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

// Folds one result's verdict in; an error from the sink ends the run.
Error report(Sweep& sweep, ImageResult result) {
  result.relativePath = relativePath(sweep.root, result.path, platform::kPathRules);
  const Result<bool> fits = sweep.sink(std::move(result));
  sweep.allFit = sweep.allFit && fits.value;
  return fits.error;
}

// Reports the oldest results read ahead for as long as `more` says so.
Error reportReadAhead(Sweep& sweep, bool (*more)(const ReadAhead&)) {
  while (more(sweep.ahead)) {
    if (Error error = report(sweep, handBack(sweep.ahead))) return error;
  }
  return {};
}

Error reportAllReadAhead(Sweep& sweep) { return reportReadAhead(sweep, hasResultsAhead); }

// Makes room to read more ahead.
Error reportDueReadAhead(Sweep& sweep) { return reportReadAhead(sweep, mustHandBack); }

// A problem met by the walk comes after the images read ahead before it, and
// only when none of them has one.
Error inTurn(Sweep& sweep, Error problem) {
  if (!problem) return {};
  if (Error earlier = reportAllReadAhead(sweep)) return earlier;
  return problem;
}

// What the walk itself finds is reported after the images read ahead before it.
Error reportInTurn(Sweep& sweep, ImageResult result) {
  if (Error earlier = reportAllReadAhead(sweep)) return earlier;
  return report(sweep, std::move(result));
}

// Checks `entry`, listed in the deepest level, here and now, after everything
// read ahead: whatever is not a regular file, so that nothing is opened that
// the sweep one image at a time would not open.
Error checkInTurn(Sweep& sweep, const platform::DirEntry& entry) {
  if (Error error = reportAllReadAhead(sweep)) return error;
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
  if (directory.error) return reportInTurn(sweep, unsweptEntry(path, directory.error));
  if (!directory.value) return image ? checkInTurn(sweep, entry) : Error{};
  if (Error error = enter(sweep.path, entry, image)) {
    return reportInTurn(sweep, unsweptEntry(path, error));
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
    return image ? checkInTurn(sweep, entry) : Error{};
  }
  const platform::DirEntry entry = level.entries[level.next++];
  const bool image = isImageName(entry.name);
  if (!mayBeDirectory(entry) && !image &&
      !(sweep.settings.strict && hasMiscasedImageExtension(entry.name))) {
    return {};
  }
  if (Error error = holdDeepest(sweep.path)) return inTurn(sweep, error);
  const platform::File& dir = sweep.path.levels.back().dir;
  if (image && entry.kind == platform::EntryKind::kFile && readsAhead(sweep.ahead)) {
    if (Error error = reportDueReadAhead(sweep)) return error;
    handIn(sweep.ahead, dir, entry);
    return {};
  }
  if (mayBeDirectory(entry)) return enterOrReport(sweep, entry, image);
  if (image) return checkInTurn(sweep, entry);
  return reportInTurn(sweep, miscasedImage(platform::entryPath(dir, entry.name)));
}

// Directories the path gave up close once the images read ahead in them are
// reported.
Error passOnReleased(Sweep& sweep) {
  for (platform::File& dir : sweep.path.released) closeWhenRead(sweep.ahead, std::move(dir));
  sweep.path.released.clear();
  return reportDueReadAhead(sweep);
}

Error sweepTree(Sweep& sweep, const std::string& dir) {
  if (Error error = enterTop(sweep.path, dir)) return error;
  while (!sweep.path.levels.empty()) {
    if (Error error = step(sweep)) return error;
    if (Error error = passOnReleased(sweep)) return error;
  }
  return reportAllReadAhead(sweep);
}

// However the sweep ends, no worker outlives it.
void endSweep(Sweep& sweep) {
  stopReadAhead(sweep.ahead);
  while (!sweep.path.levels.empty()) leave(sweep.path);
  for (platform::File& released : sweep.path.released) platform::closeFile(released);
}

}  // namespace

// The walk keeps its own stack, so a deep tree cannot overflow the program's.
Result<bool> ValidateRomDir(const std::string& dir, const RomConfigs& romConfigs,
                            const CheckSettings& settings, int threads, const ResultSink& sink) {
  ReadAhead ahead;
  startReadAhead(ahead, threads, romConfigs, settings);
  Sweep sweep{dir, {}, ahead, romConfigs, settings, sink};
  Error error;
  try {
    error = sweepTree(sweep, dir);
  } catch (...) {  // memory that ran out, here or in a worker
    endSweep(sweep);
    throw;
  }
  endSweep(sweep);
  return {sweep.allFit && !error, error};
}
