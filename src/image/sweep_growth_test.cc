/*
 * Puts the pool, chunk and window rules through tables of plain values, so no thread, clock or
 * disk takes part. The pool tables compare a whole PoolSize, its shortage flag and its verdict on
 * the checks included, not the worker count alone. A row that fails prints its label or its input.
 */
#include "image/sweep_growth.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

struct Case {
  const char* what;
  PoolSize now;
  ChunkSample sample;
  std::size_t most;
  PoolSize expected;
};

// A chunk of 64 images that took 10 ms, 2 ms of them on the processor.
ChunkSample ran(std::optional<std::uint64_t> waits) { return {64, 10ms, 2ms, waits}; }

constexpr Checks kQuick = Checks::kQuick;
constexpr Checks kWaiting = Checks::kWaiting;

// A quarter of 64 images is 16, so 15 waits keep the pool and 16 double it; 64 waits take 2
// workers to 8, and 8 to 15 rather than 32. One wait for two images is over a quarter, yet too few
// to count. Without a wait count, 2 ms run out of 10 only doubles the pool.
TEST(SweepGrowth, PoolGrowsOnlyWhileItsOwnChunksWaitAndNeverPastItsMost) {
  const std::vector<Case> cases = {
      {"checks that run keep the pool", {1}, ran(0), 15, {1, false, kQuick}},
      {"a stray wait keeps it", {1}, ran(1), 15, {1, false, kQuick}},
      {"a few waits keep it", {2}, ran(15), 15, {2, false, kQuick}},
      {"one image in four waiting doubles it", {1}, ran(16), 15, {2, false, kWaiting}},
      {"every image waiting grows it four times over", {2}, ran(64), 15, {8, false, kWaiting}},
      {"never past the most", {8}, ran(64), 15, {15, false, kWaiting}},
      {"a pool at its most stays", {15}, ran(64), 15, {15, false, kWaiting}},
      {"a pool short of resources never grows", {2, true}, ran(64), 15, {2, true, kWaiting}},
      {"checks that wait no longer are quick again",
       {8, false, kWaiting},
       ran(0),
       15,
       {8, false, kQuick}},
      {"two images need two waits", {1}, {2, 2ms, 0ms, 1}, 15, {1, false, kQuick}},
      {"and grow four times over with them", {1}, {2, 2ms, 0ms, 2}, 15, {4, false, kWaiting}},
      // Threads that share the allocator's lock where the address space is tight.
      {"many short waits while the thread ran", {1}, {64, 10ms, 6ms, 64}, 15, {1, false, kQuick}},
      {"uncounted waits: a thread that ran most of the time",
       {1},
       {64, 10ms, 6ms, std::nullopt},
       15,
       {1, false, kQuick}},
      {"uncounted waits: one that ran less than half of it",
       {1},
       ran(std::nullopt),
       15,
       {2, false, kWaiting}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(afterOwnChunk(row.now, row.sample, row.most), row.expected) << row.what;
  }
}

// Halving rounds down, 15 to 7. The flag is set even where 1 stays 1, and the verdict on the
// checks carries over.
TEST(SweepGrowth, ShortageHalvesThePoolNeverBelowOne) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {{15, 7}, {8, 4}, {2, 1}, {1, 1}};
  for (const auto& [workers, expected] : cases) {
    EXPECT_EQ(afterShortage({workers, false, kWaiting}), (PoolSize{expected, true, kWaiting}))
        << workers;
  }
}

// Quick checks get 64 images with one worker, 32 with two and 16 with four, but still 4 with 64
// workers. No workers count as one, and waiting checks get 4 however many share them.
TEST(SweepGrowth, ChunksAreSmallWhileChecksWaitAndShrinkAsMoreWorkersShareThem) {
  const std::vector<std::pair<PoolSize, std::size_t>> cases = {
      {{1, false, Checks::kUnseen}, 16}, {{1, false, kWaiting}, 4}, {{8, true, kWaiting}, 4},
      {{0, false, kQuick}, 64},          {{1, false, kQuick}, 64},  {{2, false, kQuick}, 32},
      {{4, false, kQuick}, 16},          {{15, false, kQuick}, 4},  {{64, false, kQuick}, 4}};
  for (const auto& [pool, expected] : cases) {
    EXPECT_EQ(chunkImages(pool), expected) << pool.workers;
  }
}

// 1024 images in 8 ms are 128 a millisecond, so 1280 in 10 ms. At 1 ms the rate gives 10240, cut
// to 2048; at 400 ms about 26, raised to 256. A time of zero must not be divided by.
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
