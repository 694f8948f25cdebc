#include "image/read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "image/validate_rom.h"

namespace {

// Results held ahead of the report, and so the most workers worth having.
constexpr std::size_t kWindow = 256;
// Directories kept open for images read ahead, beside those on the sweep's path.
constexpr std::size_t kMaxParked = 8;
// Another worker is woken only when this many images wait for each one awake,
// itself included: where checking is quick, a few keep up and the rest sleep
// rather than switch in and out for every image; where the system is slow to
// answer, the images pile up and wake them all.
constexpr std::uint64_t kImagesPerWake = 8;

// Takes the next image no one has taken, checks it with `lock` released and
// leaves its result in its slot.
void checkNext(ReadAhead& ahead, std::unique_lock<std::mutex>& lock) {
  const std::uint64_t image = ahead.taken++;
  ReadAheadSlot& slot = ahead.window[image % ahead.window.size()];
  lock.unlock();
  ImageResult result;
  std::exception_ptr failure;
  try {
    result = checkRom(platform::openEntry(slot.dir, slot.entry), slot.entry.name, *ahead.romConfigs,
                      *ahead.settings);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  slot.result = std::move(result);
  slot.failure = failure;
  slot.done = true;
  if (image == ahead.awaited) ahead.resultWaiting.notify_one();
}

void work(ReadAhead& ahead) {
  std::unique_lock lock(ahead.mutex);
  for (;;) {
    while (!ahead.stopping && ahead.taken == ahead.handedIn) {
      --ahead.awake;
      ahead.imageWaiting.wait(lock);
      ++ahead.awake;
      if (ahead.wakesDue > 0) --ahead.wakesDue;
    }
    if (ahead.stopping) return;
    checkNext(ahead, lock);
  }
}

void closeParked(ReadAhead& ahead) {
  for (auto parked = ahead.parked.begin(); parked != ahead.parked.end();) {
    if (parked->lastUse > ahead.handedBack) {
      ++parked;
      continue;
    }
    platform::closeFile(parked->dir);
    parked = ahead.parked.erase(parked);
  }
}

// The oldest result. Rather than wait while a worker checks it, the sweep
// checks the next image that no worker has taken yet itself.
ImageResult oldestResult(ReadAhead& ahead) {
  ReadAheadSlot& oldest = ahead.window[ahead.handedBack % ahead.window.size()];
  std::unique_lock lock(ahead.mutex);
  while (!oldest.done) {
    if (ahead.taken < ahead.handedIn) {
      checkNext(ahead, lock);
    } else {
      ahead.awaited = ahead.handedBack;
      ahead.resultWaiting.wait(lock);
    }
  }
  oldest.done = false;
  if (oldest.failure) std::rethrow_exception(std::exchange(oldest.failure, nullptr));
  return std::move(oldest.result);
}

}  // namespace

void startReadAhead(ReadAhead& ahead, int threads, const RomConfigs& romConfigs,
                    const CheckSettings& settings) {
  if (threads <= 1) return;
  ahead.romConfigs = &romConfigs;
  ahead.settings = &settings;
  ahead.window.resize(kWindow);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(threads), kWindow);
  // A worker counts as awake from the start, until it first finds no image.
  // A system that refuses more threads gets a smaller pool, or none.
  const std::lock_guard lock(ahead.mutex);
  try {
    while (ahead.workers.size() < count) {
      ahead.workers.emplace_back(work, std::ref(ahead));
      ++ahead.awake;
    }
  } catch (const std::exception&) {  // no thread, or no memory for one
    if (ahead.workers.empty()) ahead.window.clear();
  }
}

void stopReadAhead(ReadAhead& ahead) {
  {
    const std::lock_guard lock(ahead.mutex);
    ahead.stopping = true;
  }
  ahead.imageWaiting.notify_all();
  for (std::thread& worker : ahead.workers) worker.join();
  ahead.workers.clear();
  for (ParkedDirectory& parked : ahead.parked) platform::closeFile(parked.dir);
  ahead.parked.clear();
}

bool readsAhead(const ReadAhead& ahead) { return !ahead.workers.empty(); }

bool hasResultsAhead(const ReadAhead& ahead) { return ahead.handedBack < ahead.handedIn; }

bool mustHandBack(const ReadAhead& ahead) {
  return hasResultsAhead(ahead) && (ahead.draining || ahead.parked.size() >= kMaxParked);
}

// The slot is free: its last image was handed back, so no worker holds it.
void handIn(ReadAhead& ahead, const platform::File& dir, const platform::DirEntry& entry) {
  ReadAheadSlot& slot = ahead.window[ahead.handedIn % ahead.window.size()];
  slot.dir = dir;
  slot.entry = entry;
  bool wake = false;
  {
    const std::lock_guard lock(ahead.mutex);
    ++ahead.handedIn;
    const std::size_t active = ahead.awake + ahead.wakesDue;
    wake = active < ahead.workers.size() &&
           ahead.handedIn - ahead.taken >= kImagesPerWake * (active + 1);
    if (wake) ++ahead.wakesDue;
  }
  if (wake) ahead.imageWaiting.notify_one();
  ahead.draining = ahead.handedIn - ahead.handedBack == ahead.window.size();
}

ImageResult handBack(ReadAhead& ahead) {
  ImageResult result = oldestResult(ahead);
  ++ahead.handedBack;
  if (ahead.handedIn - ahead.handedBack <= ahead.window.size() / 2) ahead.draining = false;
  if (!ahead.parked.empty()) closeParked(ahead);
  return result;
}

void closeWhenRead(ReadAhead& ahead, platform::File dir) {
  for (std::uint64_t image = ahead.handedIn; image > ahead.handedBack; --image) {
    if (ahead.window[(image - 1) % ahead.window.size()].dir.handle == dir.handle) {
      ahead.parked.push_back({std::move(dir), image});
      return;
    }
  }
  platform::closeFile(dir);
}
