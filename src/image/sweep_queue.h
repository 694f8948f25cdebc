#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "image/image_result.h"
#include "platform/platform.h"

// The most workers a sweep may use when the user sets no limit.
inline constexpr int kMostWorkersByDefault = 64;

// Checks `entry`, listed in `dir`. Once `ending` is set the result is no
// longer wanted, and a long check may stop between reads.
using CheckEntry = std::function<ImageResult(
    const platform::File& dir, const platform::DirEntry& entry, const std::atomic<bool>& ending)>;

// The sweep's results in the order of the walk, whoever makes them. Worker
// threads check the images handed in ahead of the report, as many at once as
// keeps the file system busy: to begin with, one for each core the sweep's
// own thread leaves, which checks too whenever the report waits; more while
// they stop to wait on the file system rather than run, none beyond
// `maxWorkers`. What the report shows never depends on how many there were:
// a check that failed for want of open files or memory is done again on the
// sweep's thread in its turn, as one image at a time would have done it.
// The padding between the members that the threads share is deliberate.
class SweepQueue {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  // Results held ahead of the report, and so the most workers worth having.
  static constexpr std::size_t kWindow = 256;
  // Directories kept open for the entries in the queue, beside those on the
  // sweep's path.
  static constexpr std::size_t kMaxDirectories = 16;

  // A `maxWorkers` of 1 starts none: every entry is then checked on the
  // sweep's thread, in its turn. 0 sets no limit but kMostWorkersByDefault.
  SweepQueue(int maxWorkers, CheckEntry check);
  // Ends the workers, dropping what was not handed back.
  ~SweepQueue();
  SweepQueue(const SweepQueue&) = delete;
  SweepQueue& operator=(const SweepQueue&) = delete;

  // Nothing may be added while full: the oldest results must be handed back.
  bool full() const;
  // An image that a worker may check: a regular file as listed.
  void addImage(std::shared_ptr<const platform::File> dir, platform::DirEntry entry);
  // An entry checked on the sweep's thread once it is the oldest, so that it
  // is opened exactly when one image at a time would open it.
  void addInTurn(std::shared_ptr<const platform::File> dir, platform::DirEntry entry);
  // A result the walk found itself.
  void addResult(ImageResult result);

  // The oldest result when it is due: ready without waiting, or needed to
  // make room. Nothing when none is. A result handed back stays the queue's,
  // to change or read until anything more is added: its strings are freed by
  // the thread that next fills its slot, most often the worker that made
  // them, rather than by the sweep's thread taking that worker's allocator
  // lock from under it for every one.
  ImageResult* takeDue();
  // The oldest result, waiting for it if need be; nothing once all are taken.
  ImageResult* takeAny();

  // For what the sweep's thread could not do for want of open files or
  // memory: lets the checks ahead under way end, does `again` with none
  // beside it, as one image at a time would, and halves the pool, ending the
  // workers it no longer has. Without workers nothing was in the way, and
  // nothing is done again.
  void doAlone(const std::function<void()>& again);

  std::size_t workerCount() const { return workers_.size(); }

 private:
  enum class State : std::uint8_t { kAhead, kChecking, kInTurn, kDone };
  // Apart from its neighbours in memory, so that a worker filling one slot
  // does not take the cache line of the next from the sweep.
  struct alignas(64) Slot {
    std::shared_ptr<const platform::File> dir;
    platform::DirEntry entry;
    ImageResult result;
    // Whoever turns kAhead into kChecking owns the slot until kDone or
    // kInTurn, which hands it back to the sweep.
    std::atomic<State> state{State::kDone};
    bool startsRun = false;  // the first of a run of entries of one directory
  };
  struct Sample {
    std::chrono::steady_clock::time_point wall;
    std::chrono::nanoseconds processor{};
    std::chrono::nanoseconds waited{};  // by the sweep's thread, for a processor
    // Waits of the process other than the pool's own sleeps, where counted.
    std::optional<std::int64_t> blocked;
  };

  Slot& slot(std::uint64_t item) { return window_[item % window_.size()]; }
  void add(std::shared_ptr<const platform::File> dir, platform::DirEntry entry, State state);
  void wakeForMore();
  ImageResult& takeOldest();
  void waitForOldest();
  Slot* claim();
  static bool claimSlot(Slot& claimed);
  void checkAhead(Slot& checked);
  void checkInTurn(Slot& oldest);
  bool mayCheck(std::size_t index) const;
  bool checkRunOnWorker(std::size_t index);
  void work(std::size_t index);
  void grow(std::size_t from, std::size_t workers);
  void endSpareWorkers();
  void resize();
  Sample sampleNow() const;

  const CheckEntry check_;
  const std::size_t cores_;
  const std::size_t maxWorkers_;
  std::vector<std::thread> workers_;
  // A ring: item n in slot n % size.
  std::vector<Slot> window_;

  // Shared with the workers without a lock, so that handing an image over
  // costs no system call while both sides are busy: the sweep publishes items
  // by `added_`, a check claims its slot by the slot's state and publishes its
  // result by that state again. What the sweep writes for every image and
  // what the workers write for every check sit on cache lines of their own.
  alignas(64) std::atomic<std::uint64_t> added_{0};
  // No item before this one waits to be checked ahead; a hint where to look.
  alignas(64) std::atomic<std::uint64_t> next_{0};
  alignas(64) std::atomic<std::size_t> checking_{0};  // checks under way on workers
  alignas(64) std::atomic<std::size_t> allowed_{0};   // workers below this index may check
  std::atomic<std::size_t> asleep_{0};
  std::atomic<std::uint64_t> sleeps_{0};  // the pool's own waits on its conditions
  std::atomic<std::size_t> wakesDue_{0};  // workers told to wake that have not yet
  std::atomic<Slot*> awaited_{nullptr};   // the slot whose result the sweep waits for
  std::atomic<bool> alone_{false};        // the sweep's thread checks alone, or waits to
  std::atomic<bool> shortOfResources_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ending_{false};
  // Only to sleep and to wake: a thread about to sleep holds it from its last
  // look at the atomics until it waits, so that no wake-up passes it by.
  // Waiting on a condition rather than on an atomic, whose waits yield the
  // processor before they sleep, keeps a busy machine from taking it away.
  std::mutex sleep_;
  std::condition_variable imageWaiting_;
  std::condition_variable resultWaiting_;
  std::condition_variable checksEnded_;

  // The sweep's own.
  alignas(64) std::uint64_t handedBack_ = 0;
  std::size_t runStarts_ = 0;  // directories held, less at most one
  // Once the window is full, half of it is handed back before more is added,
  // so that workers find work in runs rather than waking for every image.
  bool draining_ = false;
  bool growing_ = false;
  bool starved_ = false;  // the sweep needed a result not ready since the last sample
  bool wanted_ = false;   // the last sample called for more workers
  Sample sample_;
};
