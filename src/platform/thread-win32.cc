/*
 * Starts, joins and measures Windows threads and counts usable processors. startThread passes a
 * heap-held function to runThread, and the handle it returns stays open until joinThread closes
 * it.
 */
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/thread.h"

namespace platform {

namespace {

unsigned __stdcall runThread(void* run) {
  // Takes ownership first, so the function object is freed on this thread once the call returns.
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(run));
  (*owned)();
  return 0;
}

}  // namespace

// The size is what the thread reserves of the address space, not what it
// commits at once.
Result<Thread> startThread(std::function<void()> run, std::size_t stackBytes) {
  auto owned = std::make_unique<std::function<void()>>(std::move(run));
  const std::uintptr_t handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), runThread, owned.get(),
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    std::string text = std::strerror(errno);
    // Braces evaluate left to right, so the message copies the text before the move empties it.
    return {{}, {"start a thread: " + text, std::move(text), true}};
  }
  // The new thread may already have deleted the function; release only forgets the pointer and
  // never touches it.
  static_cast<void>(owned.release());  // the thread's now
  return {{handle}, {}};
}

void joinThread(Thread thread) {
  const auto handle = reinterpret_cast<HANDLE>(thread.handle);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}

// Windows counts a thread's time in steps of 100 ns, and not its waits.
ThreadUsage threadUsage() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& time) {
    return static_cast<std::int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  };
  // 20000 kernel and 30000 user ticks give 5000000 ns, or 5 ms.
  return {std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100), std::nullopt};
}

std::size_t processorCount() {
  DWORD_PTR allowed = 0;
  DWORD_PTR machine = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &allowed, &machine) && allowed != 0) {
    // One bit per processor: a mask of binary 1011 gives 3.
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(allowed)));
  }
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return std::max<std::size_t>(info.dwNumberOfProcessors, 1);
}

}  // namespace platform
