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

TEST(SweepGrowth, PoolGrowsOnlyWhileItsOwnChunksWaitAndNeverPastItsMost) {
  const std::vector<Case> cases = {
      {"checks that run keep the pool", {1, false}, ran(0), 15, {1, false}},
      {"a stray wait keeps it", {1, false}, ran(1), 15, {1, false}},
      {"a few waits keep it", {2, false}, ran(15), 15, {2, false}},
      {"one image in four waiting doubles it", {1, false}, ran(16), 15, {2, false}},
      {"every image waiting grows it four times over", {2, false}, ran(64), 15, {8, false}},
      {"never past the most", {8, false}, ran(64), 15, {15, false}},
      {"a pool at its most stays", {15, false}, ran(64), 15, {15, false}},
      {"a pool short of resources never grows", {2, true}, ran(64), 15, {2, true}},
      {"two images need two waits", {1, false}, {2, 2ms, 0ms, 1}, 15, {1, false}},
      {"and grow four times over with them", {1, false}, {2, 2ms, 0ms, 2}, 15, {4, false}},
      // Threads that share the allocator's lock where the address space is tight.
      {"many short waits while the thread ran", {1, false}, {64, 10ms, 6ms, 64}, 15, {1, false}},
      {"uncounted waits: a thread that ran most of the time",
       {1, false},
       {64, 10ms, 6ms, std::nullopt},
       15,
       {1, false}},
      {"uncounted waits: one that ran less than half of it",
       {1, false},
       ran(std::nullopt),
       15,
       {2, false}},
  };
  for (const Case& row : cases) {
    const PoolSize after = afterOwnChunk(row.now, row.sample, row.most);
    EXPECT_EQ(after.workers, row.expected.workers) << row.what;
    EXPECT_EQ(after.shortOfResources, row.expected.shortOfResources) << row.what;
  }
}

TEST(SweepGrowth, ShortageHalvesThePoolNeverBelowOne) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {{15, 7}, {8, 4}, {2, 1}, {1, 1}};
  for (const auto& [workers, expected] : cases) {
    const PoolSize after = afterShortage({workers, false});
    EXPECT_EQ(after.workers, expected) << workers;
    EXPECT_TRUE(after.shortOfResources) << workers;
  }
}

TEST(SweepGrowth, ChunksShrinkAsMoreWorkersShareThem) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {{0, 64}, {1, 64}, {2, 32},
                                                                  {4, 16}, {15, 4}, {64, 4}};
  for (const auto& [workers, expected] : cases)
    EXPECT_EQ(chunkImages(workers), expected) << workers;
}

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
