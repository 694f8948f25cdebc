/*
 * Checks the sizing rules of the sweep's worker pool as plain arithmetic: durations and counts are
 * written into tables, so no thread is started and no clock is read. Each test hands its rows one
 * by one to a single function and compares what comes back. Two tables cover afterOwnChunk, one on
 * waits and one on quick checks; the others cover halving after a shortage, the images in a chunk
 * and the window. SweepQueue feeds the same functions with what it measures.
 */
#include "image/sweep_growth.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// One call of afterOwnChunk and the pool it must return. The tables fill the members by position,
// so reordering them breaks every row.
struct Case {
  const char* what;
  PoolSize now;
  ChunkSample sample;
  PoolLimits limits;
  PoolSize expected;
};

// A chunk of 64 images that took 10 ms, 2 ms of them on the processor.
ChunkSample ran(std::optional<std::uint64_t> waits) { return {64, 10ms, 2ms, waits}; }

// The same, 8 ms of them on the processor, none waiting: the checks took the
// processor while the walk had filled the window, or not.
ChunkSample ranBehind(bool behind) { return {64, 10ms, 8ms, 0, behind}; }

constexpr Checks kQuick = Checks::kQuick;
constexpr Checks kWaiting = Checks::kWaiting;

// At most 15 workers, on a machine of 2 processors or of 15.
constexpr PoolLimits kTwo{15, 2};
// As many processors as the most workers, so that a result of 10 can only come from the share of
// processors, 15 * 2 / 3, and not from the limit. With kTwo the same share is 2 * 2 / 3, rounded
// down to 1.
constexpr PoolLimits kFifteen{15, 15};

// Of 64 images, 15 waits change nothing, 16 double the pool and 64 multiply it by four, cut to the
// limit: 8 would become 32 and ends at 15. Processor time can overrule the count: 6 ms of 10 is
// quick even with 64 waits. It also stands in for a missing count, where 2 ms of 10 doubles the
// pool.
TEST(SweepGrowth, PoolGrowsWhileItsOwnChunksWaitAndNeverPastItsMost) {
  const std::vector<Case> cases = {
      {"checks that run keep the pool", {1}, ran(0), kTwo, {1, false, kQuick}},
      {"a stray wait keeps it", {1}, ran(1), kTwo, {1, false, kQuick}},
      {"a few waits keep it", {2}, ran(15), kTwo, {2, false, kQuick}},
      {"one image in four waiting doubles it", {1}, ran(16), kTwo, {2, false, kWaiting}},
      {"every image waiting grows it four times over", {2}, ran(64), kTwo, {8, false, kWaiting}},
      {"never past the most", {8}, ran(64), kTwo, {15, false, kWaiting}},
      {"a pool at its most stays", {15}, ran(64), kTwo, {15, false, kWaiting}},
      {"a pool short of resources never grows", {2, true}, ran(64), kTwo, {2, true, kWaiting}},
      {"checks that wait no longer are quick again",
       {8, false, kWaiting},
       ran(0),
       kTwo,
       {8, false, kQuick}},
      {"two images need two waits", {1}, {2, 2ms, 0ms, 1}, kTwo, {1, false, kQuick}},
      {"and grow four times over with them", {1}, {2, 2ms, 0ms, 2}, kTwo, {4, false, kWaiting}},
      // Threads that share the allocator's lock where the address space is tight.
      {"many short waits while the thread ran", {1}, {64, 10ms, 6ms, 64}, kTwo, {1, false, kQuick}},
      {"uncounted waits: a thread that ran most of the time",
       {1},
       {64, 10ms, 6ms, std::nullopt},
       kTwo,
       {1, false, kQuick}},
      {"uncounted waits: one that ran less than half of it",
       {1},
       ran(std::nullopt),
       kTwo,
       {2, false, kWaiting}},
  };
  for (const Case& row : cases) {
    // A mismatch does not end the loop, so one run reports every failing row by its text.
    EXPECT_EQ(afterOwnChunk(row.now, row.sample, row.limits), row.expected) << row.what;
  }
}

// Growth here aims at a size rather than multiplying: 1 and 8 both go straight to 10, and a pool
// already at 15 is not cut back. The chunk of 64 waits in 640 us took 10 us an image, which counts
// as quick although the thread ran for less than a third of that time.
TEST(SweepGrowth, QuickChecksGrowThePoolWhileBehindToTwoWorkersForEveryThreeProcessors) {
  const std::vector<Case> cases = {
      {"behind on many processors: two workers for every three at once",
       {1},
       ranBehind(true),
       kFifteen,
       {10, false, kQuick}},
      {"from any size below", {8}, ranBehind(true), kFifteen, {10, false, kQuick}},
      {"and no further", {10}, ranBehind(true), kFifteen, {10, false, kQuick}},
      {"two processors keep one worker", {1}, ranBehind(true), kTwo, {1, false, kQuick}},
      {"not behind keeps it", {1}, ranBehind(false), kFifteen, {1, false, kQuick}},
      // The pool's own new threads take it away as often as another's.
      {"the processor taken away while behind grows it too",
       {1},
       {64, 10ms, 2ms, 0, true},
       kFifteen,
       {10, false, kQuick}},
      {"short waits for each other's locks are quick",
       {10},
       {64, 640us, 200us, 64, true},
       kFifteen,
       {10, false, kQuick}},
      {"and so are two in a 1-image chunk",
       {1},
       {1, 20us, 8us, 2, true},
       kFifteen,
       {10, false, kQuick}},
      {"-j keeps its limit", {2}, ranBehind(true), {2, 15}, {2, false, kQuick}},
      {"a pool grown while checks waited keeps it",
       {15, false, kWaiting},
       ranBehind(true),
       kFifteen,
       {15, false, kQuick}},
      {"a pool short of resources never grows",
       {2, true},
       ranBehind(true),
       kFifteen,
       {2, true, kQuick}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(afterOwnChunk(row.now, row.sample, row.limits), row.expected) << row.what;
  }
}

// 15 halves to 7, rounding down, and 1 stays 1, since only withoutWorkers takes a pool to none.
// The shortage flag comes back set, which bars later growth in the tables above, and what was seen
// of the checks is carried over.
TEST(SweepGrowth, ShortageHalvesThePoolNeverBelowOne) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {{15, 7}, {8, 4}, {2, 1}, {1, 1}};
  for (const auto& [workers, expected] : cases) {
    EXPECT_EQ(afterShortage({workers, false, kWaiting}), (PoolSize{expected, true, kWaiting}))
        << workers;
  }
}

// Only the state of the checks matters: 0, 1 and 15 workers all get 64 when quick, and the
// shortage flag leaves the 4 of waiting checks as it is. SweepQueue uses 1 instead for a pool
// without workers.
TEST(SweepGrowth, ChunksAreSmallWhileChecksWaitAndLargeWhileTheyAreQuick) {
  const std::vector<std::pair<PoolSize, std::size_t>> cases = {
      {{1, false, Checks::kUnseen}, 16}, {{1, false, kWaiting}, 4}, {{8, true, kWaiting}, 4},
      {{0, false, kQuick}, 64},          {{1, false, kQuick}, 64},  {{15, false, kQuick}, 64}};
  for (const auto& [pool, expected] : cases) {
    EXPECT_EQ(chunkImages(pool), expected) << pool.workers;
  }
}

// The rate is scaled to 10 ms and kept from 256 to 2048. 1024 images in 8 ms are 128 a
// millisecond, hence 1280; 1 ms would give 10240 and 400 ms about 25, so both meet a bound. No
// time at all must give the upper bound, not a division by zero.
TEST(SweepGrowth, WindowHoldsAboutTenMillisecondsOfChecks) {
  struct Row {
    std::size_t images;
    std::chrono::nanoseconds took;
    std::size_t expected;
  };
  const std::vector<Row> cases = {
      {1024, 8ms, 1280},   // from the cache
      {1024, 1ms, 2048},   // faster than the memory allowed
      {1024, 0ms, 2048},   // faster than the clock can tell
      {1024, 400ms, 256},  // from a slow disk: never fewer than the workers can use
  };
  for (const Row& row : cases) {
    EXPECT_EQ(windowImages(row.images, row.took), row.expected) << row.took.count();
  }
}

}  // namespace
