#include "image/sweep_ring.h"

#include "platform/thread.h"

namespace {

template <typename T>
void release(std::vector<T>& items) {
  std::vector<T>().swap(items);
}

}  // namespace

SweepRing::SweepRing(std::size_t capacity) : chunks_(capacity) {}

bool SweepRing::hasRoom() const {
  return published_.load(std::memory_order_relaxed) + 1 - taken_ < chunks_.size();
}

// The sweep publishes with a full fence, which a sleeping worker's last look
// needs to see it (see SweepWorkers), once per chunk rather than per image.
void SweepRing::publish() {
  const std::uint64_t chunk = published_.load(std::memory_order_relaxed);
  slot(chunk).done.store(false, std::memory_order_relaxed);
  published_.store(chunk + 1, std::memory_order_seq_cst);
  Chunk& next = slot(chunk + 1);
  next.count = 0;
  next.ahead = 0;
  next.startsRun = false;
}

Chunk* SweepRing::oldest() {
  return taken_ == published_.load(std::memory_order_relaxed) ? nullptr : &slot(taken_);
}

// The directory goes with the chunk, so that no more stay open than held.
void SweepRing::take() {
  slot(taken_).dir.reset();
  ++taken_;
}

std::size_t SweepRing::held() const { return published_.load(std::memory_order_relaxed) - taken_; }

// The open chunk, the one after the last published, is the sweep's to fill.
void SweepRing::releaseSpare() {
  const std::uint64_t open = published_.load(std::memory_order_relaxed);
  for (std::uint64_t chunk = open + 1; chunk < taken_ + chunks_.size(); ++chunk) {
    release(slot(chunk).kinds);
    release(slot(chunk).entries);
    release(slot(chunk).results);
  }
}

Chunk* SweepRing::claim() {
  std::uint64_t chunk = claimed_.load(std::memory_order_relaxed);
  while (chunk < published_.load(std::memory_order_acquire)) {
    if (claimed_.compare_exchange_weak(chunk, chunk + 1, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
      return &slot(chunk);
    }
  }
  return nullptr;
}

bool SweepRing::claimable() const {
  return claimed_.load(std::memory_order_seq_cst) < published_.load(std::memory_order_seq_cst);
}

// Marking the chunk done and looking for a waiter, and on the other side
// naming the awaited chunk and looking whether it is done, are full fences:
// one of the two sides sees the other.
void SweepRing::finish(Chunk& chunk) {
  chunk.done.store(true, std::memory_order_seq_cst);
  if (awaited_.load(std::memory_order_seq_cst) == &chunk) {
    { const std::lock_guard lock(doneLock_); }
    doneSignal_.notify_all();
  }
}

void SweepRing::waitDone(Chunk& chunk) {
  for (int look = 0; look < kLooksBeforeSleep; ++look) {
    if (chunk.done.load(std::memory_order_acquire)) return;
    platform::spinPause();
  }
  awaited_.store(&chunk, std::memory_order_seq_cst);
  {
    std::unique_lock lock(doneLock_);
    doneSignal_.wait(lock, [&] { return chunk.done.load(std::memory_order_seq_cst); });
  }
  awaited_.store(nullptr, std::memory_order_relaxed);
}
