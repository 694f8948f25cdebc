#include "image/sweep_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

// Publishes a chunk of `count` items, the open one, and gives it.
Chunk& publish(SweepRing& ring, std::size_t count) {
  Chunk& chunk = ring.open();
  chunk.count = count;
  ring.publish();
  return chunk;
}

TEST(SweepRing, ChunksAreClaimedOnceInTheOrderPublished) {
  SweepRing ring(8);
  EXPECT_EQ(ring.claim(), nullptr);
  EXPECT_FALSE(ring.claimable());
  Chunk& first = publish(ring, 1);
  Chunk& second = publish(ring, 2);
  EXPECT_TRUE(ring.claimable());
  EXPECT_EQ(ring.claim(), &first);
  EXPECT_EQ(ring.claim(), &second);
  EXPECT_EQ(ring.claim(), nullptr);
  EXPECT_FALSE(ring.claimable());
  // The open chunk is no one's to claim.
  ring.open().count = 3;
  EXPECT_EQ(ring.claim(), nullptr);
}

// A slot is filled again only once its chunk was taken: the open chunk
// always has a slot of its own.
TEST(SweepRing, SlotIsReusedOnlyOnceItsChunkIsTaken) {
  SweepRing ring(4);
  std::vector<Chunk*> published;
  while (ring.hasRoom()) published.push_back(&publish(ring, 1));
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(ring.held(), 3u);
  EXPECT_EQ(std::set<Chunk*>(published.begin(), published.end()).count(&ring.open()), 0u);
  EXPECT_EQ(ring.oldest(), published[0]);
  ring.take();
  EXPECT_EQ(ring.oldest(), published[1]);
  EXPECT_TRUE(ring.hasRoom());
  // The next opens in the slot taken, emptied.
  publish(ring, 1);
  EXPECT_EQ(&ring.open(), published[0]);
  EXPECT_EQ(ring.open().count, 0u);
  EXPECT_FALSE(ring.hasRoom());
}

// Many threads claim at once, as workers do: each chunk goes to exactly one,
// and the sweep sees every chunk done in order, waiting when it must.
TEST(SweepRing, EveryChunkIsCheckedOnceAndSeenDone) {
  constexpr std::size_t kChunks = 20000;
  SweepRing ring(16);
  std::vector<std::vector<std::size_t>> claimedBy(4);
  std::atomic<bool> ended = false;
  std::vector<std::thread> threads;
  threads.reserve(claimedBy.size());
  for (std::vector<std::size_t>& claimed : claimedBy) {
    threads.emplace_back([&] {
      while (!ended) {
        if (Chunk* chunk = ring.claim()) {
          claimed.push_back(chunk->count);
          chunk->results.at(0).size = static_cast<std::int64_t>(chunk->count);
          ring.finish(*chunk);
        }
      }
    });
  }
  std::size_t taken = 0;
  for (std::size_t published = 0; taken < kChunks;) {
    if (published < kChunks && ring.hasRoom()) {
      ring.open().results.resize(1);
      publish(ring, published++);
      continue;
    }
    Chunk* oldest = ring.oldest();
    ring.waitDone(*oldest);
    ASSERT_EQ(oldest->results[0].size, static_cast<std::int64_t>(taken));
    ring.take();
    ++taken;
  }
  ended = true;
  for (std::thread& thread : threads) thread.join();
  std::vector<std::size_t> all;
  for (const std::vector<std::size_t>& claimed : claimedBy) {
    EXPECT_TRUE(std::is_sorted(claimed.begin(), claimed.end()));
    all.insert(all.end(), claimed.begin(), claimed.end());
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), kChunks);
  for (std::size_t chunk = 0; chunk < kChunks; ++chunk) ASSERT_EQ(all[chunk], chunk);
}

}  // namespace
