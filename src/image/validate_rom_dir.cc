#include "image/validate_rom_dir.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "image/sweep_results.h"
#include "image/validate_rom.h"
#include "platform/platform.h"

namespace {

// One directory on the path from the top of the sweep to where it stands.
struct Level {
  platform::File dir;
  platform::FileId id;
  std::vector<platform::DirEntry> entries;
  std::size_t next = 0;
  platform::DirEntry image;  // named when the directory is to be checked as an image once swept
};

bool isImageName(std::string_view name) { return name.ends_with(".trx"); }

Result<Level> openLevel(Result<platform::File> opened, platform::DirEntry image) {
  if (opened.error) return {{}, opened.error};
  Result<Level> level{{opened.value, {}, {}, 0, std::move(image)}, {}};
  const Result<platform::FileId> id = platform::fileId(level.value.dir);
  Result<std::vector<platform::DirEntry>> listing = platform::listDirectory(level.value.dir);
  level.error = id.error ? id.error : listing.error;
  level.value.id = id.value;
  level.value.entries = std::move(listing.value);
  std::sort(level.value.entries.begin(), level.value.entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return level;
}

// A link back to a directory on the current path would sweep it forever.
Error loopError(const std::vector<Level>& path, const Level& level) {
  if (!level.id.known) return {};
  for (const Level& ancestor : path) {
    if (ancestor.id == level.id) {
      return {"directory loop: " + level.dir.path + " leads back to " + ancestor.dir.path};
    }
  }
  return {};
}

Result<bool> isDirectory(const platform::File& dir, const platform::DirEntry& entry) {
  if (entry.kind == platform::EntryKind::kUnknown) {
    return platform::entryIsDirectory(dir, entry);
  }
  return {entry.kind == platform::EntryKind::kDirectory, {}};
}

// Folds one result's verdict into `allFit`.
Error report(Reports& reports, ImageResult result, bool& allFit) {
  const Result<bool> fits = reportResult(reports, std::move(result));
  allFit = allFit && fits.value;
  return fits.error;
}

Error checkImage(const platform::File& dir, const platform::DirEntry& entry,
                 const RomConfigs& romConfigs, const CheckSettings& settings, Reports& reports,
                 bool& allFit) {
  return report(
      reports, checkRom(platform::openEntry(dir, entry), entry.name, romConfigs, settings), allFit);
}

// A subdirectory that cannot be swept is a result of its own, or the run's end.
Error unswept(Reports& reports, Result<Level>& sub, const std::string& path, bool& allFit) {
  if (sub.value.dir.handle != -1) platform::closeFile(sub.value.dir);
  return report(reports, unsweptEntry(path, sub.error), allFit);
}

}  // namespace

// The walk keeps its own stack, so a deep tree cannot overflow the program's.
Result<bool> ValidateRomDir(const std::string& dir, const RomConfigs& romConfigs,
                            const CheckSettings& settings, Reports& reports) {
  std::vector<Level> path;
  Result<Level> top = openLevel(platform::openDirectory(dir), {});
  if (top.error) return {false, top.error};
  path.push_back(std::move(top.value));
  bool allFit = true;
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next == level.entries.size()) {
      const platform::DirEntry image = std::move(level.image);
      platform::closeFile(level.dir);
      path.pop_back();
      if (image.name.empty()) continue;
      if (Error error = checkImage(path.back().dir, image, romConfigs, settings, reports, allFit)) {
        return {false, error};
      }
      continue;
    }
    const platform::DirEntry& entry = level.entries[level.next++];
    const bool image = isImageName(entry.name);
    const Result<bool> directory = isDirectory(level.dir, entry);
    if (directory.error) {
      const std::string path = platform::entryPath(level.dir, entry.name);
      if (Error error = report(reports, unsweptEntry(path, directory.error), allFit)) {
        return {false, error};
      }
    } else if (directory.value) {
      Result<Level> sub = openLevel(platform::openDirectoryEntry(level.dir, entry),
                                    image ? entry : platform::DirEntry{});
      if (!sub.error) sub.error = loopError(path, sub.value);
      if (!sub.error) {
        path.push_back(std::move(sub.value));
      } else if (Error error =
                     unswept(reports, sub, platform::entryPath(level.dir, entry.name), allFit)) {
        return {false, error};
      }
    } else if (image) {
      if (Error error = checkImage(level.dir, entry, romConfigs, settings, reports, allFit)) {
        return {false, error};
      }
    } else if (settings.strict && hasMiscasedImageExtension(entry.name)) {
      report(reports, miscasedImage(platform::entryPath(level.dir, entry.name)), allFit);
    }
  }
  return {allFit, {}};
}
