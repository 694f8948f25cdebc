#include "image/sweep_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

using namespace std::chrono_literals;

// Directories that count themselves, so that a test sees how many the queue
// holds; no file is opened.
struct Directories {
  std::shared_ptr<const platform::File> make() {
    ++live;
    most = std::max(most, live.load());
    return {new platform::File(-1, std::to_string(made++)), [this](const platform::File* dir) {
              --live;
              delete dir;
            }};
  }
  std::atomic<int> live = 0;
  int most = 0;
  int made = 0;
};

platform::DirEntry entry(int n) { return {std::to_string(n), platform::EntryKind::kFile, {}}; }

std::string threadName() {
  return std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

// A result that names the entry, and the thread that checked it as its product.
ImageResult checked(const platform::DirEntry& entry) {
  ImageResult result;
  result.path = entry.name;
  result.productId = threadName();
  return result;
}

// A check that waits on the system as a slow disk would, so that the pool
// grows to its most.
void checkAsASlowDiskWould(const platform::File& /*dir*/, const platform::DirEntry& entry,
                           const std::stop_token& /*ending*/, ImageResult& into) {
  std::this_thread::sleep_for(1ms);
  into = checked(entry);
}

// Feeds `count` items through `queue` as the sweep does, handing back what is
// due before each and the rest at the end; every third item is checked in
// turn and every seventh found by the walk, and the directory changes every
// fifth. Gives the results in the order handed back.
std::vector<ImageResult> sweep(SweepQueue& queue, Directories& directories, int count) {
  std::vector<ImageResult> taken;
  std::shared_ptr<const platform::File> dir;
  for (int n = 0; n < count; ++n) {
    while (const ImageResult* result = queue.takeDue()) taken.push_back(*result);
    EXPECT_FALSE(queue.full()) << n;
    if (n % 5 == 0) dir = directories.make();
    if (n % 7 == 0) {
      ImageResult found;
      found.path = std::to_string(n);
      queue.addResult(std::move(found));
    } else if (n % 3 == 0) {
      queue.addInTurn(dir, entry(n));
    } else {
      queue.addImage(dir, entry(n));
    }
  }
  dir.reset();
  while (const ImageResult* result = queue.takeAny()) taken.push_back(*result);
  return taken;
}

bool checkedInTurn(const ImageResult& result) {
  const int n = std::stoi(result.path);
  return n % 7 != 0 && n % 3 == 0;
}

std::vector<std::string> paths(const std::vector<ImageResult>& results) {
  std::vector<std::string> paths;
  paths.reserve(results.size());
  for (const ImageResult& result : results) paths.push_back(result.path);
  return paths;
}

std::vector<std::string> numbers(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) names.push_back(std::to_string(n));
  return names;
}

TEST(SweepQueue, HandsBackInOrderWithinItsBoundsWhoeverChecks) {
  for (const int workers : {1, 2, 8, 0}) {
    std::atomic<int> checking = 0;
    std::atomic<int> mostChecking = 0;
    Directories directories;
    std::vector<ImageResult> results;
    {
      SweepQueue queue(workers, [&](const platform::File&, const platform::DirEntry& entry,
                                    const std::stop_token&, ImageResult& into) {
        const int now = ++checking;
        for (int most = mostChecking;
             now > most && !mostChecking.compare_exchange_weak(most, now);) {
        }
        // Uneven checks, so that later images often finish first.
        if (std::stoi(entry.name) % 11 == 0) std::this_thread::sleep_for(200us);
        into = checked(entry);
        --checking;
      });
      results = sweep(queue, directories, 3000);
    }
    EXPECT_EQ(paths(results), numbers(3000)) << workers;
    const int limit = workers == 0 ? int{kMostThreadsByDefault} : workers;
    // The sweep's own thread counts among them.
    EXPECT_LE(mostChecking, limit) << workers;
    EXPECT_LE(directories.most, int{SweepQueue::kMaxDirectories} + 1) << workers;
    EXPECT_EQ(directories.live, 0) << workers;
    for (const ImageResult& result : results) {
      if (checkedInTurn(result)) {
        EXPECT_EQ(result.productId, threadName()) << result.path;
      }
    }
  }
}

TEST(SweepQueue, OneAtATimeChecksEachEntryBeforeTheNextIsAdded) {
  std::vector<std::string> events;
  SweepQueue queue(1, [&](const platform::File&, const platform::DirEntry& entry,
                          const std::stop_token&, ImageResult& into) {
    events.push_back("check " + entry.name);
    into = checked(entry);
  });
  Directories directories;
  const auto dir = directories.make();
  for (int n = 0; n < 3; ++n) {
    ASSERT_FALSE(queue.full());
    queue.addImage(dir, entry(n));
    EXPECT_TRUE(queue.full());
    const ImageResult* result = queue.takeDue();
    ASSERT_TRUE(result);
    events.push_back("report " + result->path);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"check 0", "report 0", "check 1", "report 1",
                                              "check 2", "report 2"}));
}

// Too many open files, or no memory, on a worker is no result: the image is
// checked again in its turn on the sweep's thread, once nothing else is being
// checked if need be, as one image at a time would check it.
TEST(SweepQueue, CheckShortOfResourcesIsDoneAgainInTurn) {
  const std::thread::id sweepThread = std::this_thread::get_id();
  std::atomic<int> checking = 0;
  SweepQueue queue(8, [&](const platform::File&, const platform::DirEntry& entry,
                          const std::stop_token&, ImageResult& into) {
    const int others = checking++;
    ImageResult result = checked(entry);
    const int n = std::stoi(entry.name);
    const bool onWorker = std::this_thread::get_id() != sweepThread;
    const bool scarce = n % 4 == 1 && (others > 0 || onWorker);
    --checking;
    if (scarce && onWorker && n % 8 == 1) throw std::bad_alloc();
    if (scarce) result.problem = {"open " + entry.name + ": Too many open files", "", true};
    into = result;
  });
  Directories directories;
  const std::vector<ImageResult> results = sweep(queue, directories, 2000);
  EXPECT_EQ(paths(results), numbers(2000));
  for (const ImageResult& result : results) {
    EXPECT_FALSE(result.problem) << result.path << ": " << result.problem.text;
  }
}

// Halving the pool ends the workers beyond it, whose threads hold memory
// and, on Windows, handles: the pool keeps no more than it lets check.
TEST(SweepQueue, PoolThatHalvesEndsItsSpareWorkers) {
  const std::thread::id sweepThread = std::this_thread::get_id();
  std::atomic<bool> scarce = false;
  std::atomic<bool> sawEnding = false;
  SweepQueue queue(8, [&](const platform::File&, const platform::DirEntry& entry,
                          const std::stop_token& ending, ImageResult& into) {
    std::this_thread::sleep_for(1ms);
    // A worker that ends with the pool finishes its chunk: the run goes on.
    sawEnding = sawEnding || ending.stop_requested();
    into = checked(entry);
    if (scarce && std::this_thread::get_id() != sweepThread) {
      into.problem = {"open " + entry.name + ": Too many open files", "", true};
    }
  });
  Directories directories;
  EXPECT_EQ(paths(sweep(queue, directories, 1500)), numbers(1500));
  // Eight threads: the sweep's own and seven workers.
  ASSERT_EQ(queue.workerCount(), 7u);
  scarce = true;
  EXPECT_EQ(paths(sweep(queue, directories, 300)), numbers(300));
  EXPECT_EQ(queue.workerCount(), 1u);
  EXPECT_FALSE(sawEnding);
}

// Memory that runs out on the sweep's thread while workers hold some is first
// taken back from the pool: the allocation is tried again, and the sweep goes
// on as one image at a time would. A worker's own shortage is its check's.
TEST(SweepQueue, MemoryThatRunsOutOnTheSweepsThreadEndsThePool) {
  {
    SweepQueue queue(8, checkAsASlowDiskWould);
    Directories directories;
    EXPECT_EQ(paths(sweep(queue, directories, 1500)), numbers(1500));
    ASSERT_EQ(queue.workerCount(), 7u);
    const std::new_handler giveBack = std::get_new_handler();
    ASSERT_NE(giveBack, nullptr);
    std::thread([&] { EXPECT_THROW(giveBack(), std::bad_alloc); }).join();
    EXPECT_EQ(queue.workerCount(), 7u);

    const std::shared_ptr<const platform::File> dir = directories.make();
    for (int n = 0; n < 100; ++n) queue.addImage(dir, entry(n));
    giveBack();  // with chunks held, some of them being checked
    EXPECT_EQ(queue.workerCount(), 0u);
    EXPECT_THROW(giveBack(), std::bad_alloc);
    std::vector<ImageResult> taken;
    while (const ImageResult* result = queue.takeAny()) taken.push_back(*result);
    EXPECT_EQ(paths(taken), numbers(100));
  }
  EXPECT_EQ(std::get_new_handler(), nullptr);
}

TEST(SweepQueue, RunEndingStopsAChecksReads) {
  std::atomic<bool> started = false;
  std::atomic<bool> sawEnding = false;
  {
    SweepQueue queue(4, [&](const platform::File&, const platform::DirEntry& entry,
                            const std::stop_token& ending, ImageResult& into) {
      started = true;
      // A large image read block by block.
      for (auto until = std::chrono::steady_clock::now() + 10s;
           !ending.stop_requested() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(1ms);
      }
      sawEnding = ending.stop_requested();
      into = checked(entry);
    });
    Directories directories;
    for (int n = 0; n < 40 && !queue.full(); ++n) queue.addImage(directories.make(), entry(n));
    while (!started) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(sawEnding);
}

// Checks that wait on the file system rather than the processor get more
// workers, however many cores the machine has, all the way to the limit: results that
// come back in bursts do not stop the growth.
TEST(SweepQueue, PoolGrowsWhileChecksWait) {
  SweepQueue queue(8, checkAsASlowDiskWould);
  Directories directories;
  EXPECT_EQ(paths(sweep(queue, directories, 1500)), numbers(1500));
  EXPECT_EQ(queue.workerCount(), 7u);
}

// Checks that keep the processor busy and never wait grow the pool while
// they fall behind, but to no more than two workers for every three
// processors: on a machine of two, the one worker it begins with.
TEST(SweepQueue, PoolGrowsNoFurtherThanTheProcessorsWhileChecksRun) {
  if (!platform::threadUsage().waits) {
    GTEST_SKIP() << "the system keeps no count of a thread's waits, and a busy host looks as if "
                    "the checks waited";
  }
  SweepQueue queue(16, [](const platform::File&, const platform::DirEntry& entry,
                          const std::stop_token&, ImageResult& into) {
    const auto end = std::chrono::steady_clock::now() + 50us;
    while (std::chrono::steady_clock::now() < end) {
    }
    into = checked(entry);
  });
  Directories directories;
  EXPECT_EQ(paths(sweep(queue, directories, 3000)), numbers(3000));
  EXPECT_LE(queue.workerCount(),
            std::clamp<std::size_t>(platform::processorCount() * 2 / 3, 1, 15));
}

}  // namespace
