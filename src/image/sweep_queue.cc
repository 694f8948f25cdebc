#include "image/sweep_queue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// While the pool is no larger than the processors, another worker is woken
// only when this many images wait for each one awake, itself included: where
// checking is quick, a few keep up and the rest sleep rather than switch in
// and out for every image. A pool grown past the processors waits on the file
// system, and wakes another worker for every this many images waiting.
constexpr std::uint64_t kImagesPerWake = 8;
// How often the pool's size is reconsidered: long enough to average over a
// few hundred images from the cache, short enough that a slow share gets its
// workers within a fraction of a second.
constexpr auto kSampleInterval = std::chrono::milliseconds(5);
// Below this share of the processors the workers could use, they are waiting
// on the file system rather than on each other.
constexpr double kIdleShare = 0.5;
// Below this share they hardly use the processors at all: the file system
// answers slowly, a share far away, and the pool grows four times over.
constexpr double kNearlyIdleShare = 0.125;
// Checks that stopped to wait this often a worker in a sample wait on the
// file system; a stray wait for a lock does not make them so.
constexpr std::int64_t kWaitsPerWorker = 2;
// A worker hands a result back without a fence, which would cost every check
// a wait for its writes to reach memory, and so may miss that the sweep has
// just begun to wait for it; the sweep looks again after this long.
constexpr auto kLookAgain = std::chrono::milliseconds(1);
// Waiting this share of the time for a processor, the sweep's thread is on a
// machine busy with other work, where the processors the process leaves
// idle are not idle, and more workers would only take them from the sweep.
constexpr double kContended = 0.5;

// Never below one, and never up from none, which leaves the sweep alone.
void halve(std::atomic<std::size_t>& allowed) {
  std::size_t now = allowed.load();
  while (now > 1 && !allowed.compare_exchange_weak(now, now / 2)) {
  }
}

void lower(std::atomic<std::size_t>& allowed, std::size_t most) {
  std::size_t now = allowed.load();
  while (now > most && !allowed.compare_exchange_weak(now, most)) {
  }
}

}  // namespace

SweepQueue::SweepQueue(int maxWorkers, CheckEntry check)
    : check_(std::move(check)),
      cores_(std::max(1u, std::thread::hardware_concurrency())),
      maxWorkers_(maxWorkers == 0
                      ? kMostWorkersByDefault
                      : static_cast<std::size_t>(std::clamp<int>(maxWorkers, 1, kWindow))) {
  // One image at a time needs room for one.
  window_ = std::vector<Slot>(maxWorkers_ <= 1 ? 1 : kWindow);
  if (maxWorkers_ <= 1) return;
  workers_.reserve(maxWorkers_);
  grow(0, std::min(std::max<std::size_t>(1, cores_ - 1), maxWorkers_));
  sample_ = sampleNow();
}

SweepQueue::~SweepQueue() {
  {
    const std::lock_guard lock(sleep_);
    stopping_ = true;
    ending_ = true;
  }
  imageWaiting_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// From `from` workers allowed to `workers`, unless a check short of resources
// has shrunk the pool since: allowed first, as a worker ends once it is not,
// and after the workers of an earlier shrink have ended.
// A system that refuses a thread, for want of memory or of threads, shrinks
// the pool below what it has, as a check short of them does.
void SweepQueue::grow(std::size_t from, std::size_t workers) {
  endSpareWorkers();
  if (!allowed_.compare_exchange_strong(from, workers)) return;
  try {
    while (workers_.size() < workers) {
      workers_.emplace_back(&SweepQueue::work, this, workers_.size());
    }
  } catch (const std::exception&) {  // no thread, or no memory for one
    shortOfResources_ = true;
    lower(allowed_, workers_.size());
    halve(allowed_);
  }
  growing_ = !shortOfResources_ && workers_.size() < maxWorkers_;
}

// The workers a shrunk pool no longer allows end after the check they are
// at; seeing them out gives their threads, stacks and handles back.
void SweepQueue::endSpareWorkers() {
  const std::size_t allowed = allowed_.load();
  if (allowed >= workers_.size()) return;
  { const std::lock_guard lock(sleep_); }
  imageWaiting_.notify_all();
  for (; workers_.size() > allowed; workers_.pop_back()) workers_.back().join();
}

bool SweepQueue::full() const { return draining_ || runStarts_ + 1 >= kMaxDirectories; }

void SweepQueue::add(std::shared_ptr<const platform::File> dir, platform::DirEntry entry,
                     State state) {
  const std::uint64_t item = added_.load(std::memory_order_relaxed);
  Slot& free = slot(item);
  const bool sameDirectory = item > handedBack_ && dir && slot(item - 1).dir == dir;
  free.startsRun = dir && !sameDirectory;
  runStarts_ += free.startsRun;
  free.dir = std::move(dir);
  free.entry = std::move(entry);
  // A worker that finds the slot by an old item number may claim it now.
  free.state.store(state, std::memory_order_release);
  // Without a fence, which would hold every image up until its slot reached
  // memory, a worker falling asleep may miss it: the next image added wakes
  // the worker, and the sweep's own thread checks what is left.
  added_.store(item + 1, std::memory_order_release);
  draining_ = item + 1 - handedBack_ == window_.size();
  if (state == State::kAhead) wakeForMore();
}

// Another worker is woken only when enough images wait for those awake.
void SweepQueue::wakeForMore() {
  const std::size_t asleep = std::min(asleep_.load(), workers_.size());
  if (asleep == 0) return;
  const std::size_t allowed = allowed_.load(std::memory_order_relaxed);
  const std::size_t awake = workers_.size() - asleep + wakesDue_.load(std::memory_order_relaxed);
  const std::uint64_t waiting =
      added_.load(std::memory_order_relaxed) - next_.load(std::memory_order_relaxed);
  // A pool grown past the processors waits on the file system, and any image
  // waiting is worth another worker.
  const std::uint64_t batch = allowed > cores_ ? 1 : awake + 1;
  if (awake >= allowed || waiting < kImagesPerWake * batch) return;
  {
    const std::lock_guard lock(sleep_);
    wakesDue_.fetch_add(1, std::memory_order_relaxed);
  }
  // Only a worker allowed to check is worth waking, and any may be the one.
  if (allowed < workers_.size()) {
    imageWaiting_.notify_all();
  } else {
    imageWaiting_.notify_one();
  }
}

void SweepQueue::addImage(std::shared_ptr<const platform::File> dir, platform::DirEntry entry) {
  if (workers_.empty()) return addInTurn(std::move(dir), std::move(entry));
  add(std::move(dir), std::move(entry), State::kAhead);
}

void SweepQueue::addInTurn(std::shared_ptr<const platform::File> dir, platform::DirEntry entry) {
  add(std::move(dir), std::move(entry), State::kInTurn);
}

void SweepQueue::addResult(ImageResult result) {
  slot(added_.load(std::memory_order_relaxed)).result = std::move(result);
  add(nullptr, {}, State::kDone);
}

ImageResult* SweepQueue::takeDue() {
  if (handedBack_ == added_.load(std::memory_order_relaxed)) return nullptr;
  const State state = slot(handedBack_).state.load(std::memory_order_acquire);
  if (state != State::kDone && state != State::kInTurn && !full()) return nullptr;
  return &takeOldest();
}

ImageResult* SweepQueue::takeAny() {
  if (handedBack_ == added_.load(std::memory_order_relaxed)) return nullptr;
  return &takeOldest();
}

ImageResult& SweepQueue::takeOldest() {
  Slot& oldest = slot(handedBack_);
  if (oldest.state.load(std::memory_order_acquire) != State::kDone) {
    waitForOldest();
    if (oldest.state.load(std::memory_order_acquire) == State::kInTurn) checkInTurn(oldest);
  }
  runStarts_ -= oldest.startsRun;
  oldest.dir.reset();
  ++handedBack_;
  if (allowed_.load(std::memory_order_relaxed) < workers_.size()) endSpareWorkers();
  if (added_.load(std::memory_order_relaxed) - handedBack_ <= window_.size() / 2) {
    draining_ = false;
  }
  if (growing_) resize();
  return oldest.result;
}

// Rather than wait while a worker checks the oldest, the sweep checks an image
// that no worker has claimed yet itself, the oldest first. Either way the
// checks did not keep up.
void SweepQueue::waitForOldest() {
  Slot& oldest = slot(handedBack_);
  starved_ = true;
  for (;;) {
    const State state = oldest.state.load(std::memory_order_acquire);
    if (state == State::kDone || state == State::kInTurn) return;
    if (claimSlot(oldest)) {
      checkAhead(oldest);
    } else if (Slot* other = claim()) {
      checkAhead(*other);
    } else {
      std::unique_lock lock(sleep_);
      sleeps_.fetch_add(1, std::memory_order_relaxed);
      awaited_.store(&oldest);
      resultWaiting_.wait_for(lock, kLookAgain,
                              [&] { return oldest.state.load() != State::kChecking; });
      awaited_.store(nullptr, std::memory_order_relaxed);
    }
  }
}

bool SweepQueue::claimSlot(Slot& claimed) {
  State ahead = State::kAhead;
  return claimed.state.load(std::memory_order_relaxed) == State::kAhead &&
         claimed.state.compare_exchange_strong(ahead, State::kChecking, std::memory_order_acquire,
                                               std::memory_order_relaxed);
}

// The oldest image no one has claimed, if any. Whatever it passes by on the
// way will never be one to claim, so the next search starts after it.
SweepQueue::Slot* SweepQueue::claim() {
  const std::uint64_t added = added_.load(std::memory_order_acquire);
  std::uint64_t item = next_.load(std::memory_order_relaxed);
  Slot* claimed = nullptr;
  for (; item < added && !claimed; ++item) {
    if (claimSlot(slot(item))) claimed = &slot(item);
  }
  std::uint64_t hint = next_.load(std::memory_order_relaxed);
  while (hint < item && !next_.compare_exchange_weak(hint, item, std::memory_order_relaxed)) {
  }
  return claimed;
}

// Checks a claimed slot and leaves the result in it; a check that the system
// could not serve for want of resources is left to be done again in turn, and
// the pool stops growing and halves.
void SweepQueue::checkAhead(Slot& checked) {
  bool again = false;
  try {
    ImageResult result = check_(*checked.dir, checked.entry, ending_);
    again = result.problem.outOfResources;
    if (!again) checked.result = std::move(result);
  } catch (...) {  // memory that ran out: the sweep's own thread meets it again, or not
    again = true;
  }
  if (again) {
    shortOfResources_ = true;
    halve(allowed_);
  }
  checked.state.store(again ? State::kInTurn : State::kDone, std::memory_order_release);
  if (awaited_.load(std::memory_order_relaxed) == &checked) {
    { const std::lock_guard lock(sleep_); }
    resultWaiting_.notify_one();
  }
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
  {
    std::unique_lock lock(sleep_);
    alone_ = true;
    sleeps_.fetch_add(1, std::memory_order_relaxed);
    checksEnded_.wait(lock, [&] { return checking_.load() == 0; });
  }
  again();
  shortOfResources_ = true;
  halve(allowed_);
  {
    const std::lock_guard lock(sleep_);
    alone_ = false;
  }
  imageWaiting_.notify_all();
  endSpareWorkers();
}

// Worker `index` checks the images it finds one after another while the pool
// allows that many and the sweep's thread is not alone; one that is counted
// as checking when the sweep waits to be alone is waited for. It is counted
// once for the run, not for every image.
bool SweepQueue::checkRunOnWorker(std::size_t index) {
  if (!mayCheck(index)) return false;
  checking_.fetch_add(1);
  bool checkedAny = false;
  while (mayCheck(index) && !stopping_.load(std::memory_order_relaxed)) {
    Slot* claimed = claim();
    if (!claimed) break;
    checkAhead(*claimed);
    checkedAny = true;
  }
  if (checking_.fetch_sub(1) == 1 && alone_.load()) {
    { const std::lock_guard lock(sleep_); }
    checksEnded_.notify_one();
  }
  return checkedAny;
}

bool SweepQueue::mayCheck(std::size_t index) const {
  return index < allowed_.load() && !alone_.load();
}

// Every wake-up answers one the sweep asked for, even one that finds the
// images already taken: else the sweep would count a worker awake that went
// back to sleep, and wake no other. A worker the pool no longer allows ends.
void SweepQueue::work(std::size_t index) {
  while (!stopping_ && index < allowed_.load()) {
    if (checkRunOnWorker(index)) continue;
    std::unique_lock lock(sleep_);
    asleep_.fetch_add(1);
    while (!stopping_ && index < allowed_.load() &&
           (alone_.load() || next_.load() >= added_.load())) {
      sleeps_.fetch_add(1, std::memory_order_relaxed);
      imageWaiting_.wait(lock);
      if (wakesDue_.load(std::memory_order_relaxed) > 0) {
        wakesDue_.fetch_sub(1, std::memory_order_relaxed);
      }
    }
    asleep_.fetch_sub(1);
  }
}

SweepQueue::Sample SweepQueue::sampleNow() const {
  Sample now{std::chrono::steady_clock::now(), platform::processorTime(),
             platform::waitForProcessor()};
  if (const std::optional<std::uint64_t> waits = platform::timesWaited()) {
    now.blocked = static_cast<std::int64_t>(*waits - sleeps_.load(std::memory_order_relaxed));
  }
  return now;
}

// Every kSampleInterval the pool doubles (or grows four times over, see
// kNearlyIdleShare) when, in this sample and the one before, the sweep
// waited on checks, the checks stopped to wait about kWaitsPerWorker times a
// worker or more (on the file system: the pool's own sleeps do not count),
// the process kept less than half the processors it could use busy, and the
// sweep's thread seldom waited for one. Checks from the cache never stop to
// wait, however little of the processors a host busy with other guests
// leaves the process; and one sample alone may be a blip, such as a thread
// that waited on the allocator's lock. Once more workers would not help, the
// sweep stops waiting or the processors fill up, and the pool stays as it
// is. How many images a sample saw come back says nothing: the report takes
// them in order, and so in bursts, whenever a slow one ahead of them ends.
void SweepQueue::resize() {
  const auto now = std::chrono::steady_clock::now();
  if (now - sample_.wall < kSampleInterval) return;
  const Sample last = std::exchange(sample_, sampleNow());
  const std::chrono::duration<double> wall = sample_.wall - last.wall;
  const double busy = std::chrono::duration<double>(sample_.processor - last.processor) / wall;
  const double waited = std::chrono::duration<double>(sample_.waited - last.waited) / wall;
  const bool starved = std::exchange(starved_, false);
  if (shortOfResources_) {
    growing_ = false;
    return;
  }
  const std::size_t allowed = allowed_.load();
  const bool blocked =
      !sample_.blocked || !last.blocked ||
      *sample_.blocked - *last.blocked >= kWaitsPerWorker * static_cast<std::int64_t>(allowed);
  const double usable = static_cast<double>(std::min(allowed + 1, cores_));
  const bool wanted = starved && blocked && busy <= kIdleShare * usable && waited < kContended;
  if (!std::exchange(wanted_, wanted) || !wanted) return;
  const std::size_t factor = busy < kNearlyIdleShare * usable ? 4 : 2;
  grow(allowed, std::min(factor * allowed, maxWorkers_));
}
