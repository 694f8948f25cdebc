#include "image/sweep_growth.h"

#include <algorithm>

namespace {

// A chunk waited when about one image in four stopped to wait, and twice at
// the least, and the thread ran less than half the time: a stray wait for a
// lock does not make it so, nor do many short ones for the allocator's lock
// (threads share one where the address space is tight). Where the system
// keeps no count of waits, the share alone decides; a busy host that took
// the processor away looks the same, and then grows the pool no further
// than its most.
constexpr std::uint64_t kImagesPerWait = 4;
constexpr std::uint64_t kLeastWaits = 2;
constexpr double kLeastRunningShare = 0.5;
// Nor does it when the thread stood still for less than this an image: a
// read from a disk takes tens of microseconds at the least, while the waits
// of warm checks on each other's locks take a few (eight workers: about 7 an
// image), and a 1-image chunk that met two of them read as a disk's.
constexpr std::chrono::nanoseconds kLeastStillPerImage = std::chrono::microseconds(20);

// Checks that take the processor spend much of it in the system, opening and
// closing files in the one table of them the process keeps: past two workers
// for every three processors they wait on each other there more than they
// add, and the sweep's own thread cannot keep more of them busy (15
// processors: 8 workers swept 100,000 images in 136 ms, 10 in 126, 11 in
// 124, 14 in 156).
constexpr std::size_t kRunningWorkers = 2;
constexpr std::size_t kForProcessors = 3;

constexpr std::size_t kMostChunkImages = 64;
constexpr std::size_t kFirstChunkImages = 16;
constexpr std::size_t kLeastChunkImages = 4;

constexpr std::chrono::nanoseconds kWorkAhead = std::chrono::milliseconds(10);
constexpr std::size_t kLeastWindow = 256;
constexpr std::size_t kMostWindow = 2048;

bool ranLittle(const ChunkSample& sample) {
  return static_cast<double>(sample.processor.count()) <
         kLeastRunningShare * static_cast<double>(sample.wall.count());
}

bool stoodStill(const ChunkSample& sample) {
  return sample.wall - sample.processor >=
         kLeastStillPerImage * static_cast<std::int64_t>(std::max<std::size_t>(sample.images, 1));
}

bool waited(const ChunkSample& sample) {
  return ranLittle(sample) && stoodStill(sample) &&
         (!sample.waits || *sample.waits >= std::max(kLeastWaits, sample.images / kImagesPerWait));
}

bool everyImageWaited(const ChunkSample& sample) {
  return sample.waits && *sample.waits >= std::max<std::uint64_t>(kLeastWaits, sample.images);
}

}  // namespace

PoolSize afterOwnChunk(PoolSize now, const ChunkSample& sample, const PoolLimits& limits) {
  now.checks = waited(sample) ? Checks::kWaiting : Checks::kQuick;
  if (now.shortOfResources) return now;
  const std::size_t most = std::max<std::size_t>(limits.most, 1);
  if (now.checks == Checks::kWaiting) {
    const std::size_t factor = everyImageWaited(sample) ? 4 : 2;
    now.workers = std::min(now.workers * factor, most);
  } else if (sample.behind) {
    // Checks that take the processor and fall behind the walk want as many
    // workers as the processors keep busy, at once: doubling towards them
    // kept a sweep of 20,000 images short of them for a fifth of its time.
    // A pool grown while checks waited keeps what it has.
    now.workers = std::max(
        now.workers,
        std::clamp<std::size_t>(limits.processors * kRunningWorkers / kForProcessors, 1, most));
  }
  return now;
}

PoolSize afterShortage(PoolSize now) {
  return {std::max<std::size_t>(now.workers / 2, 1), true, now.checks};
}

PoolSize withoutWorkers(PoolSize now) { return {0, true, now.checks}; }

std::size_t chunkImages(const PoolSize& pool) {
  switch (pool.checks) {
    case Checks::kUnseen:
      return kFirstChunkImages;
    case Checks::kWaiting:
      return kLeastChunkImages;
    case Checks::kQuick:
      break;
  }
  return kMostChunkImages;
}

std::size_t windowImages(std::size_t images, std::chrono::nanoseconds took) {
  if (took <= std::chrono::nanoseconds::zero()) return kMostWindow;
  const std::uint64_t ahead = static_cast<std::uint64_t>(images) *
                              static_cast<std::uint64_t>(kWorkAhead.count()) /
                              static_cast<std::uint64_t>(took.count());
  return std::clamp<std::uint64_t>(ahead, kLeastWindow, kMostWindow);
}
