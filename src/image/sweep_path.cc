#include "image/sweep_path.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

// Levels this near the top always stay open, so an ordinary tree never
// reopens one.
constexpr std::size_t kShallowLevels = 8;
// Below them, level L stays open while the walk needs level D when L is D
// with up to this many of its lowest bits cleared, both counted from
// kShallowLevels: at most kRanks + 1 levels, D among them. With the shallow
// ones and one being reopened, that makes kMaxHeldDirectories.
constexpr int kRanks = 22;
static_assert(kShallowLevels + kRanks + 2 == kMaxHeldDirectories);

bool keepsHandle(std::size_t level, std::size_t deepest) {
  if (level < kShallowLevels) return true;
  const std::size_t offset = deepest - kShallowLevels;
  for (int rank = 0; rank <= kRanks; ++rank) {
    if ((offset >> rank << rank) + kShallowLevels == level) return true;
  }
  return false;
}

void release(SweepPath& path, std::size_t level) { path.levels[level].dir.reset(); }

// Entering the deepest level shuts what its parent kept open and it does not.
void thinOut(SweepPath& path) {
  const std::size_t deepest = path.levels.size() - 1;
  if (deepest <= kShallowLevels) return;
  const std::size_t parent = deepest - 1 - kShallowLevels;
  for (int rank = 0; rank <= kRanks; ++rank) {
    const std::size_t level = (parent >> rank << rank) + kShallowLevels;
    if (!keepsHandle(level, deepest)) release(path, level);
  }
}

// An entry by the first 16 bytes of its name, as two numbers that order as
// the bytes do, a short name's padded with zeros: most comparisons of a
// sort are then two of numbers rather than a call to compare texts, and only
// names alike in all 16 are compared whole.
struct SortKey {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  platform::DirEntry* entry = nullptr;
};

constexpr std::size_t kKeyBytes = 8;

std::uint64_t keyPart(std::string_view name, std::size_t from) {
  std::uint64_t part = 0;
  for (std::size_t at = from; at < from + kKeyBytes; ++at) {
    part = part << 8U | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0U);
  }
  return part;
}

// A type rather than a function, which the sort would call through a pointer.
struct Before {
  bool operator()(const SortKey& left, const SortKey& right) const {
    if (left.high != right.high) return left.high < right.high;
    if (left.low != right.low) return left.low < right.low;
    return left.entry->name < right.entry->name;
  }
};

// Sorts the keys rather than the entries, which then move once each, not
// at every step of the sort.
std::vector<platform::DirEntry> sortedByName(std::vector<platform::DirEntry> entries) {
  std::vector<SortKey> order;
  order.reserve(entries.size());
  for (platform::DirEntry& entry : entries) {
    order.push_back({keyPart(entry.name, 0), keyPart(entry.name, kKeyBytes), &entry});
  }
  std::ranges::sort(order, Before{});
  std::vector<platform::DirEntry> sorted;
  sorted.reserve(entries.size());
  for (const SortKey& key : order) sorted.push_back(std::move(*key.entry));
  return sorted;
}

Error listLevel(Level& level) {
  const Result<platform::FileId> id = platform::fileId(*level.dir);
  if (id.error) return id.error;
  level.id = id.value;
  Result<std::vector<platform::DirEntry>> listing = platform::listDirectory(*level.dir);
  if (listing.error) return listing.error;
  level.entries = sortedByName(std::move(listing.value));
  return {};
}

// A link back to a directory on the current path would sweep it forever.
Error loopError(const SweepPath& path, const Level& level) {
  if (!level.id.known) return {};
  const auto ancestor = path.onPath.find(level.id);
  if (ancestor == path.onPath.end()) return {};
  const std::size_t length = path.levels[ancestor->second].pathLength;
  return {"directory loop: " + level.dir->path + " leads back to " +
          level.dir->path.substr(0, length)};
}

// The directory apart from its reference count: the sweep's thread counts
// every image it queues against it, while the workers read the handle, and
// sharing a cache line would have each image's check wait on the count.
std::shared_ptr<const platform::File> sharedDirectory(platform::File dir) {
  return std::shared_ptr<const platform::File>(new platform::File(std::move(dir)));
}

Error push(SweepPath& path, Result<platform::File> opened, const platform::DirEntry& entry,
           bool isImage) {
  if (opened.error) return opened.error;
  Level level{entry, sharedDirectory(std::move(opened.value)), 0, {}, {}, 0, isImage};
  level.pathLength = level.dir->path.size();
  Error error = listLevel(level);
  if (!error) error = loopError(path, level);
  if (error) return error;
  if (level.id.known) path.onPath.emplace(level.id, path.levels.size());
  path.levels.push_back(std::move(level));
  thinOut(path);
  return {};
}

// Opens `level` again from its open parent.
Error reopen(SweepPath& path, std::size_t level) {
  Level& below = path.levels[level];
  Result<platform::File> opened =
      platform::openDirectoryEntry(*path.levels[level - 1].dir, below.entry);
  if (opened.error) return opened.error;
  const Result<platform::FileId> id = platform::fileId(opened.value);
  if (id.error) return id.error;
  // Without an id from the file system, the name alone has to do.
  if (below.id.known && !(id.value == below.id)) {
    return {"directory replaced during the sweep: " + opened.value.path};
  }
  below.dir = sharedDirectory(std::move(opened.value));
  return {};
}

}  // namespace

Error enterTop(SweepPath& path, const std::string& dir) {
  return push(path, platform::openDirectory(dir), {dir, platform::EntryKind::kDirectory}, false);
}

Error enter(SweepPath& path, const platform::DirEntry& entry, bool isImage) {
  if (Error error = holdDeepest(path)) return error;
  const platform::File& parent = *path.levels.back().dir;
  return push(path, platform::openDirectoryEntry(parent, entry), entry, isImage);
}

void leave(SweepPath& path) {
  if (path.levels.back().id.known) path.onPath.erase(path.levels.back().id);
  release(path, path.levels.size() - 1);
  path.levels.pop_back();
}

Error holdDeepest(SweepPath& path) {
  const std::size_t deepest = path.levels.size() - 1;
  std::size_t open = deepest;
  while (!path.levels[open].dir) --open;  // the top always is
  for (std::size_t level = open + 1; level <= deepest; ++level) {
    if (Error error = reopen(path, level)) return error;
    // A level opened on the way and not kept has served no one else yet.
    if (level - 1 > open && !keepsHandle(level - 1, deepest)) release(path, level - 1);
  }
  return {};
}
