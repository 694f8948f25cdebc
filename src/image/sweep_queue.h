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
// keeps the file system busy: as many as the machine has cores to begin
// with, more while they find their time going to waiting on the file system
// rather than on the processor, none beyond `maxWorkers`. What the report
// shows never depends on how many there were: a check that failed for want of
// open files or memory is done again on the sweep's thread in its turn, as
// one image at a time would have done it.
class SweepQueue {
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
  // make room. Nothing when none is.
  std::optional<ImageResult> takeDue();
  // The oldest result, waiting for it if need be; nothing once all are taken.
  std::optional<ImageResult> takeAny();

  // For what the sweep's thread could not do for want of open files or
  // memory: lets the checks ahead under way end, does `again` with none
  // beside it, as one image at a time would, and halves the pool. Without
  // workers nothing was in the way, and nothing is done again.
  void doAlone(const std::function<void()>& again);

  std::size_t workerCount() const { return workers_.size(); }

 private:
  enum class State : std::uint8_t { kAhead, kChecking, kInTurn, kDone };
  struct Slot {
    std::shared_ptr<const platform::File> dir;
    platform::DirEntry entry;
    ImageResult result;
    std::atomic<State> state{State::kDone};
    bool startsRun = false;  // the first of a run of entries of one directory
  };
  struct Sample {
    std::chrono::steady_clock::time_point wall;
    std::chrono::nanoseconds processor{};
    std::uint64_t handedBack = 0;
  };

  Slot& slot(std::uint64_t item) { return window_[item % window_.size()]; }
  void add(std::shared_ptr<const platform::File> dir, platform::DirEntry entry, State state);
  ImageResult takeOldest();
  void waitForOldest(std::unique_lock<std::mutex>& lock);
  bool checkNextAhead(std::unique_lock<std::mutex>& lock);
  void checkAhead(std::uint64_t item, std::unique_lock<std::mutex>& lock);
  void checkInTurn(Slot& oldest);
  void work();
  void grow(std::size_t workers);
  void resize();

  const CheckEntry check_;
  const std::size_t maxWorkers_;
  std::vector<std::thread> workers_;
  // A ring: item n in slot n % size. An item's slot belongs to the worker that
  // took it until its state is kDone.
  std::vector<Slot> window_;

  // Under `mutex_`: what the workers and the sweep share.
  mutable std::mutex mutex_;
  std::condition_variable imageWaiting_;
  std::condition_variable resultWaiting_;
  std::condition_variable checkEnded_;
  std::uint64_t added_ = 0;
  std::uint64_t taken_ = 0;     // items passed to be checked ahead, or passed by, in order
  std::size_t allowed_ = 0;     // how many may check ahead at once
  std::size_t checking_ = 0;    // checks ahead under way
  std::size_t awake_ = 0;       // workers not waiting for an image
  std::size_t wakesDue_ = 0;    // workers told to wake that have not yet
  std::uint64_t awaited_ = -1;  // the item whose result the sweep waits for
  bool starved_ = false;        // the sweep needed a result not ready since the last sample
  bool shortOfResources_ = false;
  bool stopping_ = false;
  std::atomic<bool> ending_{false};

  // The sweep's own.
  std::uint64_t handedBack_ = 0;
  std::size_t runStarts_ = 0;  // directories held, less at most one
  // Once the window is full, half of it is handed back before more is added,
  // so that workers find work in runs rather than waking for every image.
  bool draining_ = false;
  bool growing_ = false;
  std::optional<double> rateBeforeGrowth_;  // images a second before the pool last grew
  Sample sample_;
};
