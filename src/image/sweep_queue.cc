#include "image/sweep_queue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Another worker is woken only when this many images wait for each one awake,
// itself included: where checking is quick, a few keep up and the rest sleep
// rather than switch in and out for every image; where the system is slow to
// answer, the images pile up and wake them all.
constexpr std::uint64_t kImagesPerWake = 8;
// How often the pool's size is reconsidered: long enough to average over a
// few hundred images from the cache, short enough that a slow share gets its
// workers within a fraction of a second.
constexpr auto kSampleInterval = std::chrono::milliseconds(5);
// The pool stops growing once a doubling left it this much slower. Results
// come back in bursts, so that one sample after a doubling may well be slower
// by chance; only a pool that clearly got in its own way stops.
constexpr double kClearlySlower = 0.5;
// Below this share of the processors the workers could use, they are waiting
// on the file system rather than on each other.
constexpr double kIdleShare = 0.5;

std::size_t cores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

SweepQueue::SweepQueue(int maxWorkers, CheckEntry check)
    : check_(std::move(check)),
      maxWorkers_(maxWorkers == 0
                      ? kMostWorkersByDefault
                      : static_cast<std::size_t>(std::clamp<int>(maxWorkers, 1, kWindow))) {
  // One image at a time needs room for one.
  window_ = std::vector<Slot>(maxWorkers_ <= 1 ? 1 : kWindow);
  if (maxWorkers_ <= 1) return;
  workers_.reserve(maxWorkers_);
  grow(std::min(cores(), maxWorkers_));
  growing_ = workers_.size() < maxWorkers_;
  sample_ = {std::chrono::steady_clock::now(), platform::processorTime(), 0};
}

SweepQueue::~SweepQueue() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    ending_ = true;
  }
  imageWaiting_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// A system that refuses more threads leaves the pool as it is, or without any.
void SweepQueue::grow(std::size_t workers) {
  const std::lock_guard lock(mutex_);
  try {
    while (workers_.size() < workers) {
      // A worker counts as awake from the start, until it first finds no image.
      workers_.emplace_back(&SweepQueue::work, this);
      ++awake_;
    }
  } catch (const std::exception&) {  // no thread, or no memory for one
    growing_ = false;
  }
  allowed_ = workers_.size();
}

bool SweepQueue::full() const { return draining_ || runStarts_ + 1 >= kMaxDirectories; }

void SweepQueue::add(std::shared_ptr<const platform::File> dir, platform::DirEntry entry,
                     State state) {
  Slot& free = slot(added_);
  const bool sameDirectory = added_ > handedBack_ && dir && slot(added_ - 1).dir == dir;
  free.startsRun = dir && !sameDirectory;
  runStarts_ += free.startsRun;
  free.dir = std::move(dir);
  free.entry = std::move(entry);
  free.state.store(state, std::memory_order_relaxed);
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    // What workers pass by is passed at once, so that every item the sweep
    // hands back has been passed.
    if (taken_ == added_ && state != State::kAhead) ++taken_;
    ++added_;
    const std::size_t active = awake_ + wakesDue_;
    wake = state == State::kAhead && active < allowed_ &&
           added_ - taken_ >= kImagesPerWake * (active + 1);
    if (wake) ++wakesDue_;
  }
  if (wake) imageWaiting_.notify_one();
  draining_ = added_ - handedBack_ == window_.size();
}

void SweepQueue::addImage(std::shared_ptr<const platform::File> dir, platform::DirEntry entry) {
  if (workers_.empty()) return addInTurn(std::move(dir), std::move(entry));
  add(std::move(dir), std::move(entry), State::kAhead);
}

void SweepQueue::addInTurn(std::shared_ptr<const platform::File> dir, platform::DirEntry entry) {
  add(std::move(dir), std::move(entry), State::kInTurn);
}

void SweepQueue::addResult(ImageResult result) {
  slot(added_).result = std::move(result);
  add(nullptr, {}, State::kDone);
}

std::optional<ImageResult> SweepQueue::takeDue() {
  if (handedBack_ == added_) return std::nullopt;
  const State state = slot(handedBack_).state.load(std::memory_order_acquire);
  if (state != State::kDone && state != State::kInTurn && !full()) return std::nullopt;
  return takeOldest();
}

std::optional<ImageResult> SweepQueue::takeAny() {
  if (handedBack_ == added_) return std::nullopt;
  return takeOldest();
}

ImageResult SweepQueue::takeOldest() {
  Slot& oldest = slot(handedBack_);
  if (oldest.state.load(std::memory_order_acquire) != State::kDone) {
    {
      std::unique_lock lock(mutex_);
      waitForOldest(lock);
    }
    if (oldest.state.load(std::memory_order_acquire) == State::kInTurn) checkInTurn(oldest);
  }
  ImageResult result = std::move(oldest.result);
  runStarts_ -= oldest.startsRun;
  oldest.dir.reset();
  ++handedBack_;
  if (added_ - handedBack_ <= window_.size() / 2) draining_ = false;
  if (growing_) resize();
  return result;
}

// Rather than wait while a worker checks the oldest, the sweep checks the next
// image that no worker has taken yet itself. Either way the checks did not
// keep up.
void SweepQueue::waitForOldest(std::unique_lock<std::mutex>& lock) {
  const Slot& oldest = slot(handedBack_);
  starved_ = true;
  for (;;) {
    const State state = oldest.state.load(std::memory_order_relaxed);
    if (state == State::kDone || state == State::kInTurn) return;
    if (checkNextAhead(lock)) continue;
    awaited_ = handedBack_;
    resultWaiting_.wait(lock);
    awaited_ = -1;
  }
}

bool SweepQueue::checkNextAhead(std::unique_lock<std::mutex>& lock) {
  if (taken_ == added_) return false;
  const std::uint64_t item = taken_++;
  while (taken_ < added_ && slot(taken_).state.load(std::memory_order_relaxed) != State::kAhead) {
    ++taken_;
  }
  checkAhead(item, lock);
  return true;
}

// Checks `item` with `lock` released and leaves its result in its slot; a
// check that the system could not serve for want of resources is left to be
// done again in turn, and the pool stops growing and halves.
void SweepQueue::checkAhead(std::uint64_t item, std::unique_lock<std::mutex>& lock) {
  Slot& checked = slot(item);
  checked.state.store(State::kChecking, std::memory_order_relaxed);
  ++checking_;
  lock.unlock();
  ImageResult result;
  bool again = false;
  try {
    result = check_(*checked.dir, checked.entry, ending_);
    again = result.problem.outOfResources;
  } catch (...) {  // memory that ran out: the sweep's own thread meets it again, or not
    again = true;
  }
  lock.lock();
  --checking_;
  if (again) {
    allowed_ = std::max<std::size_t>(1, allowed_ / 2);
    shortOfResources_ = true;
  } else {
    checked.result = std::move(result);
  }
  checked.state.store(again ? State::kInTurn : State::kDone, std::memory_order_release);
  if (checking_ == 0) checkEnded_.notify_all();
  if (item == awaited_) resultWaiting_.notify_one();
}

// As one image at a time would check it.
void SweepQueue::checkInTurn(Slot& oldest) {
  ImageResult result = check_(*oldest.dir, oldest.entry, ending_);
  if (result.problem.outOfResources) {
    doAlone([&] { result = check_(*oldest.dir, oldest.entry, ending_); });
  }
  oldest.result = std::move(result);
  oldest.state.store(State::kDone, std::memory_order_relaxed);
}

void SweepQueue::doAlone(const std::function<void()>& again) {
  if (workers_.empty()) return;
  std::unique_lock lock(mutex_);
  const std::size_t allowed = allowed_;
  allowed_ = 0;
  checkEnded_.wait(lock, [&] { return checking_ == 0; });
  lock.unlock();
  again();
  lock.lock();
  allowed_ = std::max<std::size_t>(1, allowed / 2);
  shortOfResources_ = true;
}

void SweepQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!stopping_ && (taken_ == added_ || checking_ >= allowed_)) {
      --awake_;
      imageWaiting_.wait(lock);
      ++awake_;
      if (wakesDue_ > 0) --wakesDue_;
    }
    if (stopping_) return;
    checkNextAhead(lock);
  }
}

// Every kSampleInterval: the pool doubles while the sweep waited on checks and
// the process kept less than half the processors it could use busy (the
// workers wait on the file system, not on the processors), unless a doubling
// clearly slowed it down.
void SweepQueue::resize() {
  const auto now = std::chrono::steady_clock::now();
  if (now - sample_.wall < kSampleInterval) return;
  const Sample last = std::exchange(sample_, {now, platform::processorTime(), handedBack_});
  const double seconds = std::chrono::duration<double>(now - last.wall).count();
  const double rate = static_cast<double>(handedBack_ - last.handedBack) / seconds;
  const double busy =
      std::chrono::duration<double>(sample_.processor - last.processor).count() / seconds;
  std::size_t workers = 0;
  {
    const std::lock_guard lock(mutex_);
    const bool starved = std::exchange(starved_, false);
    if (shortOfResources_ || (rateBeforeGrowth_ && rate < *rateBeforeGrowth_ * kClearlySlower)) {
      growing_ = false;
      return;
    }
    rateBeforeGrowth_.reset();
    const double usable = static_cast<double>(std::min(allowed_ + 1, cores()));
    if (!starved || busy > kIdleShare * usable) return;
    rateBeforeGrowth_ = rate;
    workers = std::min(2 * allowed_, maxWorkers_);
  }
  grow(workers);
  growing_ = growing_ && workers_.size() < maxWorkers_;
}
