#pragma once

// How many workers the sweep's pool keeps, how many images it hands out at
// once and how far ahead of the report it checks: pure functions of what the
// sweep saw, so that every rule can be tried on its own.
//
// Invariants:
// - A pool has at least one worker and never more than its most.
// - It grows only after a chunk the sweep's own thread checked:
//   - when the chunk waited on the system (the file system, a share far
//     away): the thread stopped to wait for about one image in four, ran
//     less than half the time and stood still for tens of microseconds an
//     image. It doubles, or grows four times over when every image waited,
//     up to its most.
//   - when the checks were quick and the workers behind the walk (it had
//     filled the window). It grows at once to two workers for every three
//     processors. Checks that wait on each other for short whiles never
//     grow it past that.
// - A pool that ran short of resources (open files, memory, threads) halves,
//   never below one, and never grows again.
// - A chunk holds 16 images until the sweep has checked one itself; then 4
//   while its checks wait on the system, so that slow checks spread over
//   every worker and the pool's growth is seen soon; else 64, so that quick
//   checks are handed out, and a sleeping worker woken, once for many.
// - The window ahead holds about 10 ms of checks at the rate the sweep saw,
//   never fewer than 256 images nor more than 2048.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// The most threads that check at once, the sweep's own included, when the
// user sets no limit.
inline constexpr std::size_t kMostThreadsByDefault = 16;

// What the sweep's own last chunk said of the checks.
enum class Checks : std::uint8_t { kUnseen, kQuick, kWaiting };

struct PoolSize {
  std::size_t workers = 1;
  bool shortOfResources = false;
  Checks checks = Checks::kUnseen;

  bool operator==(const PoolSize&) const = default;
};

// What the sweep's own thread saw while it checked a chunk: how many images,
// how long it took, how much of that the thread ran, how many times it
// stopped to wait where the system counts that, and whether the walk had
// filled the window, so that the workers were behind it.
struct ChunkSample {
  std::size_t images = 0;
  std::chrono::nanoseconds wall{};
  std::chrono::nanoseconds processor{};
  std::optional<std::uint64_t> waits;
  bool behind = false;
};

// How far the pool may grow: `most` workers, and while the checks take the
// processor, two workers for every three of the `processors` the program may
// run on.
struct PoolLimits {
  std::size_t most = 1;
  std::size_t processors = 1;
};

// The pool after the sweep's thread checked a chunk.
PoolSize afterOwnChunk(PoolSize now, const ChunkSample& sample, const PoolLimits& limits);
// The pool after a check or a thread lacked the means.
PoolSize afterShortage(PoolSize now);
// The pool once the sweep checks alone, for good: a lack that persists with
// one worker, or memory the sweep's own thread ran out of.
PoolSize withoutWorkers(PoolSize now);
// How many consecutive images of one directory a chunk holds.
std::size_t chunkImages(const PoolSize& pool);
// How many images the window holds, `images` having been reported in `took`.
std::size_t windowImages(std::size_t images, std::chrono::nanoseconds took);
