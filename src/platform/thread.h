#pragma once

// Threads whose stacks the caller sizes: std::thread takes the system's
// default, 8 MiB of address space on Linux, which a tight address-space limit
// (ulimit -v) cannot spare for more than a few. One definition of each in
// thread-posix.cc and one in thread-win32.cc.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/error.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

// Tells the processor that the thread is spinning on a value another thread
// will change: the loop slows to the pace at which that change can come,
// and leaves the core's other hardware thread the room.
inline void spinPause() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
  _mm_pause();
#endif
}

// The system's handle of a started thread, to join once. Where the program
// maps the stack itself (POSIX), the mapping too: the C library keeps the
// stacks of ended threads for new ones, so a pool that shrinks because memory
// ran short would give none of it back.
struct Thread {
  std::uintptr_t handle = 0;
  void* stack = nullptr;
  std::size_t stackMapping = 0;
};

// Runs `run` on a new thread with `stackBytes` of stack. A system short of
// memory or threads gives an error that says it lacked the means.
Result<Thread> startThread(std::function<void()> run, std::size_t stackBytes);
// Waits for the thread to end and gives its resources back.
void joinThread(Thread thread);

// What the calling thread has used so far: its processor time and, where the
// system counts them (Linux), how many times it stopped to wait, for the
// file system, a lock or a wake-up.
struct ThreadUsage {
  std::chrono::nanoseconds processor{};
  std::optional<std::uint64_t> waits;
};
ThreadUsage threadUsage();

// How many processors the program may run on at once: those its affinity
// allows, not all the machine has; at least 1.
std::size_t processorCount();

}  // namespace platform
