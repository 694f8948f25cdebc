#include "image/sweep_queue.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/thread.h"

namespace {

// Chunks in the ring: a full window of the largest chunks. Each slot keeps
// the results of its last use, so this bounds the memory the queue holds:
// about 1 KiB an image, 2 MiB in all.
constexpr std::size_t kRingChunks = 32;
// Images held ahead before the sweep has seen how fast they come back.
constexpr std::size_t kFirstWindow = 1024;
// How many images reported between two looks at the clock that size the
// window: a clock read per a few chunks, not per image.
constexpr std::size_t kImagesPerWindowSample = 1024;
// -j beyond this many threads asks for more than any file system answers.
constexpr int kMostThreads = 256;

// The queue whose pool gives memory back when the sweep's thread runs out;
// one sweep runs at a time.
std::atomic<SweepQueue*> givingBack{nullptr};

template <typename T, typename Value>
void put(std::vector<T>& items, std::size_t item, Value&& value) {
  if (item < items.size()) {
    items[item] = std::forward<Value>(value);
  } else {
    items.push_back(std::forward<Value>(value));
  }
}

}  // namespace

SweepQueue::SweepQueue(int threads, CheckEntry check)
    : check_(std::move(check)),
      mostWorkers_(threads == 0
                       ? kMostThreadsByDefault - 1
                       : static_cast<std::size_t>(std::clamp(threads, 1, kMostThreads)) - 1),
      processors_(platform::processorCount()),
      ring_(kRingChunks),
      workers_(ring_,
               [this](Chunk& chunk, const std::stop_token& ending) { checkChunk(chunk, ending); }),
      since_(std::chrono::steady_clock::now()) {
  if (mostWorkers_ == 0) return;
  resizePool({1, false});
  givingBack.store(this, std::memory_order_release);
  previousHandler_ = std::set_new_handler(outOfMemory);
}

SweepQueue::~SweepQueue() {
  if (mostWorkers_ == 0) return;
  std::set_new_handler(previousHandler_);
  givingBack.store(nullptr, std::memory_order_release);
}

// Called where an allocation failed, on any thread; one that returns has
// the allocation tried again. A worker's failure is its check's to meet.
void SweepQueue::outOfMemory() {
  SweepQueue* queue = givingBack.load(std::memory_order_acquire);
  if (queue == nullptr || std::this_thread::get_id() != queue->sweepThread_ ||
      !queue->giveBackMemory()) {
    throw std::bad_alloc();
  }
}

// Not while the pool changes: there a thread that cannot be had is refused.
bool SweepQueue::giveBackMemory() {
  if (resizing_ || workers_.count() == 0) return false;
  resizePool(withoutWorkers(pool_));
  ring_.releaseSpare();
  return true;
}

// A thread the system refuses shrinks the pool below what it has, as a check
// short of resources does. Without workers, one image is held at a time.
void SweepQueue::resizePool(PoolSize size) {
  resizing_ = true;
  pool_ = size;
  while (workers_.resize(pool_.workers)) pool_ = {workers_.count() / 2, true, pool_.checks};
  const bool alone = workers_.count() == 0;
  chunkImages_ = alone ? 1 : chunkImages(pool_);
  if (alone) window_ = 1;
  if (!alone && window_ == 1) window_ = kFirstWindow;
  resizing_ = false;
}

bool SweepQueue::full() const {
  return held_ >= window_ || runs_ >= kMaxDirectories || !ring_.hasRoom();
}

// The open chunk, unless the entry cannot join it: it is full, or of another
// directory. A chunk of a directory other than the newest one held starts a
// run of them.
Chunk& SweepQueue::chunkFor(const std::shared_ptr<const platform::File>& dir) {
  Chunk* open = &ring_.open();
  if (open->count >= chunkImages_ || (dir && open->dir && open->dir != dir)) {
    publishOpen();
    open = &ring_.open();
  }
  if (dir && !open->dir) {
    open->dir = dir;
    open->startsRun = lastDir_.owner_before(dir) || dir.owner_before(lastDir_);
    runs_ += open->startsRun;
    lastDir_ = dir;
  }
  return *open;
}

void SweepQueue::add(const std::shared_ptr<const platform::File>& dir, platform::DirEntry&& entry,
                     ItemKind kind) {
  Chunk& chunk = chunkFor(dir);
  const std::size_t item = chunk.count++;
  put(chunk.kinds, item, kind);
  put(chunk.entries, item, std::move(entry));
  chunk.ahead += kind == ItemKind::kAhead ? 1 : 0;
  ++held_;
}

void SweepQueue::addImage(const std::shared_ptr<const platform::File>& dir,
                          platform::DirEntry&& entry) {
  add(dir, std::move(entry), workers_.count() == 0 ? ItemKind::kInTurn : ItemKind::kAhead);
}

void SweepQueue::addInTurn(const std::shared_ptr<const platform::File>& dir,
                           platform::DirEntry&& entry) {
  add(dir, std::move(entry), ItemKind::kInTurn);
}

void SweepQueue::addResult(ImageResult result) {
  add(nullptr, {}, ItemKind::kFound);
  Chunk& chunk = ring_.open();
  makeResults(chunk);
  chunk.results[chunk.count - 1] = std::move(result);
}

void SweepQueue::publishOpen() {
  const bool ahead = ring_.open().ahead > 0;
  ring_.publish();
  if (ahead) workers_.wake();
}

ImageResult* SweepQueue::takeDue() { return take(false); }

ImageResult* SweepQueue::takeAny() { return take(true); }

// The oldest chunk once its items are handed back goes, and the chunk after
// it hands back its first; the open chunk goes out when it is the oldest and
// needed.
ImageResult* SweepQueue::take(bool waiting) {
  Chunk* oldest = ring_.oldest();
  if (oldest && handedBack_ == oldest->count) {
    release(*oldest);
    oldest = ring_.oldest();
  }
  if (!oldest) {
    if (ring_.open().count == 0 || !(waiting || full())) return nullptr;
    publishOpen();
    oldest = ring_.oldest();
  }
  if (!oldest->done.load(std::memory_order_acquire)) {
    if (!waiting && !full()) return nullptr;
    waitFor(*oldest);
  }
  const std::size_t item = handedBack_++;
  --held_;
  makeResults(*oldest);
  if (oldest->kinds[item] == ItemKind::kInTurn) checkInTurn(*oldest, item);
  return &oldest->results[item];
}

// Every kImagesPerWindowSample images reported, the window is sized anew.
// A check short of resources since the last chunk shrinks the pool.
void SweepQueue::release(Chunk& chunk) {
  runs_ -= chunk.startsRun ? 1 : 0;
  handedBack_ = 0;
  reported_ += chunk.count;
  ring_.take();
  if (ring_.held() == 0 && !ring_.open().dir) lastDir_.reset();
  if (reported_ >= kImagesPerWindowSample && workers_.count() > 0) {
    const auto now = std::chrono::steady_clock::now();
    window_ = windowImages(std::exchange(reported_, 0), now - std::exchange(since_, now));
  }
  if (shortOfResources_.exchange(false, std::memory_order_relaxed) && workers_.count() > 0) {
    resizePool(afterShortage(pool_));
  }
}

// On whichever thread claimed the chunk. A check the system could not serve
// for want of resources is left to be done again in turn, and shrinks the
// pool.
void SweepQueue::checkChunk(Chunk& chunk, const std::stop_token& ending) {
  for (std::size_t item = 0; item < chunk.count; ++item) {
    if (chunk.kinds[item] != ItemKind::kAhead) continue;
    bool again = false;
    try {
      makeResults(chunk);
      check_(*chunk.dir, chunk.entries[item], ending, chunk.results[item]);
      again = chunk.results[item].problem.outOfResources;
    } catch (...) {  // memory that ran out: the sweep's own thread meets it again, or not
      again = true;
    }
    if (again) {
      chunk.kinds[item] = ItemKind::kInTurn;
      shortOfResources_.store(true, std::memory_order_relaxed);
    }
  }
}

// On the thread that checks the chunk, so that the first sweep through the
// ring, which touches each record's memory for the first time, does not
// fall on the sweep's thread alone; the sweep's own results and its checks in
// turn make what a failed try left unmade.
void SweepQueue::makeResults(Chunk& chunk) {
  if (chunk.results.size() < chunk.count) chunk.results.resize(chunk.count);
}

// The sweep's thread checks a chunk itself rather than wait, and sees by it
// whether the checks wait on the system, which sizes the pool and its chunks.
void SweepQueue::checkOwn(Chunk& chunk) {
  const bool sampling = chunk.ahead > 0 && workers_.count() > 0;
  if (!sampling) {
    checkChunk(chunk, {});
    ring_.finish(chunk);
    return;
  }
  const std::size_t images = chunk.ahead;
  const auto began = std::chrono::steady_clock::now();
  const platform::ThreadUsage before = platform::threadUsage();
  checkChunk(chunk, {});
  const platform::ThreadUsage after = platform::threadUsage();
  ring_.finish(chunk);
  ChunkSample sample{images, std::chrono::steady_clock::now() - began,
                     after.processor - before.processor, std::nullopt, full()};
  if (before.waits && after.waits) sample.waits = *after.waits - *before.waits;
  const PoolSize seen = afterOwnChunk(pool_, sample, {mostWorkers_, processors_});
  if (seen != pool_) resizePool(seen);
}

// Rather than wait while a worker checks the oldest, the sweep checks the
// oldest chunk that no worker has claimed yet itself.
void SweepQueue::waitFor(Chunk& oldest) {
  while (!oldest.done.load(std::memory_order_acquire)) {
    if (Chunk* claimed = ring_.claim()) {
      checkOwn(*claimed);
    } else {
      ring_.waitDone(oldest);
    }
  }
}

// As one image at a time would check it.
void SweepQueue::checkInTurn(Chunk& chunk, std::size_t item) {
  const auto check = [&] {
    check_(*chunk.dir, chunk.entries[item], {}, chunk.results[item]);
    return chunk.results[item].problem.outOfResources;
  };
  if (check()) doAlone(check);
}

// The pool shrinks before each try, giving back the workers' stacks and
// handles, down to none, where the last try fares as one image at a time
// would.
void SweepQueue::doAlone(const std::function<bool()>& again) {
  if (workers_.count() == 0) return;
  workers_.pause();
  for (bool lacking = true; lacking && workers_.count() > 0;) {
    resizePool(workers_.count() > 1 ? afterShortage(pool_) : withoutWorkers(pool_));
    lacking = again();
  }
  workers_.resume();
}
