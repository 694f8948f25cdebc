#pragma once

// The ordered ring of chunks: the sweep's items in the order of the walk, in
// chunks of consecutive items, each chunk keeping the results of its items
// where the report takes them from.
//
// Invariants:
// - Chunks are numbered in the order of the walk; chunk n lives in slot
//   n % capacity, and a slot is filled again only once its chunk was taken.
// - Only the sweep's thread fills, publishes and takes chunks; it fills only
//   the open chunk, the one after the last published.
// - Every published chunk is claimed exactly once, in the order published, by
//   one thread, which alone writes its results and kinds until it marks the
//   chunk done; the sweep reads them only once it has seen it done.
// - Every entry a chunk holds to check is in the chunk's one directory.
// - A thread waiting for a chunk to be done is woken when it is: no wake-up
//   is lost, and none is asked for while nobody waits.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "image/image_result.h"
#include "platform/platform.h"

// How often a thread out of chunks to check, or waiting for one, looks again
// before it sleeps: a chunk from the cache is done and the next published
// within microseconds, and a sleep and a wake-up cost as much.
inline constexpr int kLooksBeforeSleep = 2000;

// What an item of a chunk is: an entry to check on whichever thread claims
// the chunk, one to check on the sweep's thread as it reports it, or a result
// the walk found itself.
enum class ItemKind : std::uint8_t { kAhead, kInTurn, kFound };

// Apart from its neighbours in memory, so that a worker finishing one chunk
// does not take the cache line of the next from the sweep.
struct alignas(64) Chunk {  // NOLINT(clang-analyzer-optin.performance.Padding)
  std::shared_ptr<const platform::File> dir;
  // Item i is kinds[i], entries[i] and results[i], for i below `count`; the
  // vectors keep their room from one use of the slot to the next.
  std::vector<ItemKind> kinds;
  std::vector<platform::DirEntry> entries;
  std::vector<ImageResult> results;
  std::size_t count = 0;
  std::size_t ahead = 0;  // items of kind kAhead
  // The first chunk of a run of chunks of one directory.
  bool startsRun = false;
  alignas(64) std::atomic<bool> done{false};
};

// The padding between what the threads share is deliberate.
class SweepRing {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  explicit SweepRing(std::size_t capacity);

  // The sweep's thread.
  Chunk& open() { return slot(published_.load(std::memory_order_relaxed)); }
  // Whether the open chunk may be published, leaving a slot free to open.
  bool hasRoom() const;
  // Hands the open chunk out and opens the next, emptied; needs room.
  void publish();
  // The oldest chunk not yet taken, when published; else nothing.
  Chunk* oldest();
  // Frees the oldest chunk's slot, its items reported.
  void take();
  std::size_t held() const;  // chunks published and not yet taken
  // Gives back the room kept in every slot that holds no chunk.
  void releaseSpare();

  // Any thread.
  // The oldest published chunk no thread has claimed, if any.
  Chunk* claim();
  bool claimable() const;
  // The results and kinds of `chunk` are ready for the sweep.
  void finish(Chunk& chunk);
  // Returns once `chunk` is done.
  void waitDone(Chunk& chunk);

 private:
  Chunk& slot(std::uint64_t chunk) { return chunks_[chunk % chunks_.size()]; }

  std::vector<Chunk> chunks_;
  alignas(64) std::atomic<std::uint64_t> published_{0};
  alignas(64) std::atomic<std::uint64_t> claimed_{0};
  alignas(64) std::atomic<Chunk*> awaited_{nullptr};
  std::mutex doneLock_;
  std::condition_variable doneSignal_;
  alignas(64) std::uint64_t taken_ = 0;  // the sweep's own
};
