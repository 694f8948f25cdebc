#include "image/sweep_workers.h"

#include <new>
#include <utility>

namespace {

// A worker's stack: a check needs a few kilobytes, and a tight address-space
// limit (ulimit -v) leaves no room for the system's default of 8 MiB a
// thread. The sanitizers' runtimes need far more of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStackBytes = std::size_t{4} << 20;
#else
constexpr std::size_t kStackBytes = std::size_t{256} << 10;
#endif

}  // namespace

SweepWorkers::SweepWorkers(SweepRing& ring, CheckChunk check)
    : ring_(ring), check_(std::move(check)) {}

SweepWorkers::~SweepWorkers() {
  ending_.request_stop();
  for (const std::unique_ptr<Worker>& worker : workers_) worker->stop.request_stop();
  wakeAll();
  for (const std::unique_ptr<Worker>& worker : workers_) platform::joinThread(worker->thread);
}

// Memory for a worker that runs out is a thread the system refused.
Error SweepWorkers::resize(std::size_t count) {
  for (; workers_.size() > count; workers_.pop_back()) end(*workers_.back());
  try {
    workers_.reserve(count);
    while (workers_.size() < count) {
      if (Error refused = start()) return refused;
    }
  } catch (const std::bad_alloc&) {
    return {"start a thread: out of memory", "out of memory", true};
  }
  return {};
}

// Room for the worker is made before its thread starts, so that nothing can
// fail once it runs.
Error SweepWorkers::start() {
  auto worker = std::make_unique<Worker>();
  Result<platform::Thread> started =
      platform::startThread([this, stop = worker->stop.get_token()] { run(stop); }, kStackBytes);
  if (started.error) return started.error;
  worker->thread = started.value;
  workers_.push_back(std::move(worker));
  return {};
}

void SweepWorkers::end(Worker& worker) {
  worker.stop.request_stop();
  wakeAll();
  platform::joinThread(worker.thread);
}

// A sleeping worker looks at its stop token under the lock, so none misses
// being asked to stop.
void SweepWorkers::wakeAll() {
  { const std::lock_guard lock(lock_); }
  chunkPublished_.notify_all();
}

void SweepWorkers::wake() {
  if (asleep_.load(std::memory_order_seq_cst) == 0) return;
  { const std::lock_guard lock(lock_); }
  chunkPublished_.notify_one();
}

void SweepWorkers::pause() {
  paused_.store(true, std::memory_order_seq_cst);
  std::unique_lock lock(lock_);
  checksEnded_.wait(lock, [&] { return checking_.load(std::memory_order_seq_cst) == 0; });
}

void SweepWorkers::resume() {
  paused_.store(false, std::memory_order_seq_cst);
  wakeAll();
}

// Counted as checking from before it looks whether the sweep checks alone
// until after the chunk is done, so that `pause` waits for it or it sees the
// pause.
bool SweepWorkers::checkOne() {
  checking_.fetch_add(1, std::memory_order_seq_cst);
  Chunk* chunk = paused_.load(std::memory_order_seq_cst) ? nullptr : ring_.claim();
  if (chunk) {
    check_(*chunk, ending_.get_token());
    ring_.finish(*chunk);
  }
  if (checking_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
      paused_.load(std::memory_order_seq_cst)) {
    { const std::lock_guard lock(lock_); }
    checksEnded_.notify_all();
  }
  return chunk != nullptr;
}

void SweepWorkers::run(const std::stop_token& stop) {
  const auto mayClaim = [&] { return !paused_.load() && ring_.claimable(); };
  while (!stop.stop_requested()) {
    if (checkOne()) continue;
    bool more = false;
    for (int look = 0; look < kLooksBeforeSleep && !more; ++look) {
      platform::spinPause();
      more = mayClaim();
    }
    if (more) continue;
    asleep_.fetch_add(1, std::memory_order_seq_cst);
    {
      std::unique_lock lock(lock_);
      chunkPublished_.wait(lock, [&] { return stop.stop_requested() || mayClaim(); });
    }
    asleep_.fetch_sub(1, std::memory_order_relaxed);
  }
}
