#pragma once

// The sweep's worker threads: each claims the oldest chunk no one has, checks
// it, hands it back done, and sleeps while there is none.
//
// Invariants:
// - Only the sweep's thread starts and ends workers.
// - A worker checks only chunks it claimed, and claims none while the sweep
//   checks alone; `pause` returns once no check is under way.
// - A worker asked to stop ends after the chunk it is checking, a sleeping
//   one at once; the chunk is checked whole unless the run is ending, which
//   the checks see by the token they are given.
// - No wake-up is lost: a worker sleeps only after counting itself asleep
//   and finding, under the lock, nothing to claim; `wake` notifies under that
//   lock after a chunk is published, and costs nothing while none sleeps.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "image/sweep_ring.h"
#include "platform/error.h"
#include "platform/thread.h"

using CheckChunk = std::function<void(Chunk& chunk, std::stop_token ending)>;

// The padding between what the threads share is deliberate.
class SweepWorkers {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  SweepWorkers(SweepRing& ring, CheckChunk check);
  // Ends the run's checks, a check under way between reads, and every
  // worker, and waits for them.
  ~SweepWorkers();
  SweepWorkers(const SweepWorkers&) = delete;
  SweepWorkers& operator=(const SweepWorkers&) = delete;

  // Starts workers, or ends the last ones after their chunks, until there
  // are `count`. A thread the system refuses ends the starting there, with
  // the error.
  Error resize(std::size_t count);
  std::size_t count() const { return workers_.size(); }

  // A chunk was published: one sleeping worker wakes for it.
  void wake();
  // Lets the checks under way end and keeps the workers from claiming more
  // until `resume`.
  void pause();
  void resume();

 private:
  struct Worker {
    std::stop_source stop;
    platform::Thread thread;
  };

  Error start();
  void run(const std::stop_token& stop);
  bool checkOne();
  void end(Worker& worker);
  void wakeAll();

  SweepRing& ring_;
  const CheckChunk check_;
  std::stop_source ending_;
  std::vector<std::unique_ptr<Worker>> workers_;
  alignas(64) std::atomic<std::size_t> asleep_{0};
  alignas(64) std::atomic<std::size_t> checking_{0};
  std::atomic<bool> paused_{false};
  std::mutex lock_;
  // Not a condition_variable_any woken through the stop token: built with
  // MinGW, an ending worker now and then never woke (seen under wine).
  std::condition_variable chunkPublished_;
  std::condition_variable checksEnded_;
};
