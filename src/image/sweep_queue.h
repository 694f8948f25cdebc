#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <stop_token>
#include <thread>

#include "image/image_result.h"
#include "image/sweep_growth.h"
#include "image/sweep_ring.h"
#include "image/sweep_workers.h"
#include "platform/platform.h"

// Checks `entry`, listed in `dir`, into `result`. Once `ending` is asked to
// stop the result is no longer wanted, and a long check may stop between
// reads.
using CheckEntry = std::function<void(const platform::File& dir, const platform::DirEntry& entry,
                                      const std::stop_token& ending, ImageResult& result)>;

// The sweep's results in the order of the walk, whoever makes them. Worker
// threads check chunks of consecutive images of one directory ahead of the
// report, and the sweep's own thread checks the oldest chunk no worker has
// claimed whenever the report would wait. The pool begins with one worker
// and grows while the sweep's own chunks wait on the file system (see
// sweep_growth.h). What the report shows never depends on how many there
// were: a check that failed for want of open files or memory is done again
// on the sweep's thread in its turn, as one image at a time would have done it.
// Memory that runs out on the sweep's thread while workers hold some is first
// taken back from the pool: every worker ends, and the allocation is tried
// again as one image at a time would fare.
// The padding between what the threads share is deliberate.
class SweepQueue {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  // Directories kept open for the entries in the queue, beside those on the
  // sweep's path.
  static constexpr std::size_t kMaxDirectories = 32;

  // At most `threads` check at once, the sweep's own included: 1 starts no
  // worker, and every entry is then checked on the sweep's thread in its
  // turn; 0 allows kMostWorkersByDefault.
  SweepQueue(int threads, CheckEntry check);
  ~SweepQueue();
  SweepQueue(const SweepQueue&) = delete;
  SweepQueue& operator=(const SweepQueue&) = delete;

  // Nothing may be added while full: the oldest results must be handed back.
  bool full() const;
  // An image that a worker may check: a regular file as listed.
  void addImage(const std::shared_ptr<const platform::File>& dir, platform::DirEntry&& entry);
  // An entry checked on the sweep's thread once it is the oldest, so that it
  // is opened exactly when one image at a time would open it.
  void addInTurn(const std::shared_ptr<const platform::File>& dir, platform::DirEntry&& entry);
  // A result the walk found itself.
  void addResult(ImageResult result);

  // The oldest result when it is due: ready without waiting, or needed to
  // make room. Nothing when none is. A result handed back stays the queue's,
  // to change or read until anything more is added or taken.
  ImageResult* takeDue();
  // The oldest result, waiting for it if need be; nothing once all are taken.
  ImageResult* takeAny();

  // For what the sweep's thread could not do for want of open files or
  // memory: lets the checks under way end and does `again` with none beside
  // it, halving the pool before each try while `again` still lacks the means
  // (yes), down to no worker, as one image at a time would. Without workers
  // nothing was in the way, and nothing is done again.
  void doAlone(const std::function<bool()>& again);

  std::size_t workerCount() const { return workers_.count(); }

 private:
  Chunk& chunkFor(const std::shared_ptr<const platform::File>& dir);
  void add(const std::shared_ptr<const platform::File>& dir, platform::DirEntry&& entry,
           ItemKind kind);
  void publishOpen();
  ImageResult* take(bool waiting);
  void release(Chunk& chunk);
  static void makeResults(Chunk& chunk);
  void checkChunk(Chunk& chunk, const std::stop_token& ending);
  void checkOwn(Chunk& chunk);
  void waitFor(Chunk& oldest);
  void checkInTurn(Chunk& chunk, std::size_t item);
  void resizePool(PoolSize size);
  static void outOfMemory();
  bool giveBackMemory();

  const CheckEntry check_;
  const std::thread::id sweepThread_ = std::this_thread::get_id();
  std::new_handler previousHandler_ = nullptr;
  bool resizing_ = false;
  const std::size_t mostWorkers_;
  const std::size_t processors_;
  SweepRing ring_;
  SweepWorkers workers_;  // after the ring, so that they end before it goes
  PoolSize pool_;
  std::size_t chunkImages_ = 1;
  std::size_t window_ = 1;  // images held at most
  std::size_t held_ = 0;    // items not yet handed back, the open chunk's included
  std::size_t runs_ = 0;    // runs of chunks of one directory among them
  std::weak_ptr<const platform::File> lastDir_;  // of the newest chunk with one
  std::size_t handedBack_ = 0;                   // items of the oldest chunk already handed back
  std::size_t reported_ = 0;                     // images handed back since `since_`
  std::chrono::steady_clock::time_point since_;
  // Set by whichever thread met a check short of resources; the sweep's
  // thread shrinks the pool.
  alignas(64) std::atomic<bool> shortOfResources_{false};
};
