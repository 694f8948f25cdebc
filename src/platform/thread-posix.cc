#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/thread.h"

namespace platform {

namespace {

void* runThread(void* run) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(run));
  (*owned)();
  return nullptr;
}

Error threadError(int code) {
  std::string text = std::strerror(code);
  return {"start a thread: " + text, std::move(text), code == EAGAIN || code == ENOMEM};
}

std::size_t pageBytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// The stack with a page below it that no one may touch, so that running off
// its end faults rather than writes over another thread's memory.
Result<Thread> mapStack(std::size_t stackBytes) {
  const std::size_t page = pageBytes();
  const std::size_t mapping = (stackBytes + page - 1) / page * page + page;
  void* stack = ::mmap(nullptr, mapping, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return {{}, threadError(errno)};
  if (::mprotect(stack, page, PROT_NONE) != 0) {
    const int code = errno;
    ::munmap(stack, mapping);
    return {{}, threadError(code)};
  }
  return {{0, stack, mapping}, {}};
}

int createOn(Thread& thread, std::function<void()>* run) {
  pthread_attr_t attributes;
  if (const int code = ::pthread_attr_init(&attributes)) return code;
  const std::size_t page = pageBytes();
  pthread_t handle{};
  int code = ::pthread_attr_setstack(&attributes, static_cast<char*>(thread.stack) + page,
                                     thread.stackMapping - page);
  if (code == 0) code = ::pthread_create(&handle, &attributes, runThread, run);
  ::pthread_attr_destroy(&attributes);
  thread.handle = static_cast<std::uintptr_t>(handle);
  return code;
}

}  // namespace

Result<Thread> startThread(std::function<void()> run, std::size_t stackBytes) {
  auto owned = std::make_unique<std::function<void()>>(std::move(run));
  Result<Thread> thread = mapStack(stackBytes);
  if (thread.error) return thread;
  if (const int code = createOn(thread.value, owned.get())) {
    ::munmap(thread.value.stack, thread.value.stackMapping);
    return {{}, threadError(code)};
  }
  static_cast<void>(owned.release());  // the thread's now
  return thread;
}

void joinThread(Thread thread) {
  ::pthread_join(static_cast<pthread_t>(thread.handle), nullptr);
  ::munmap(thread.stack, thread.stackMapping);
}

// Voluntary switches: a thread taken off its processor by a busier one does
// not count, nor does one the host's other guests kept waiting. The time is
// the thread's clock, not getrusage's: that one may count in whole ticks of
// the scheduler (4 ms), longer than a chunk of checks takes.
ThreadUsage threadUsage() {
  rusage usage{};
  timespec processor{};
  if (::getrusage(RUSAGE_THREAD, &usage) != 0 ||
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &processor) != 0) {
    return {};
  }
  return {std::chrono::seconds(processor.tv_sec) + std::chrono::nanoseconds(processor.tv_nsec),
          static_cast<std::uint64_t>(usage.ru_nvcsw)};
}

std::size_t processorCount() {
#ifdef __linux__
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<std::size_t>(std::max(CPU_COUNT(&allowed), 1));
  }
#endif
  return static_cast<std::size_t>(std::max(::sysconf(_SC_NPROCESSORS_ONLN), 1L));
}

}  // namespace platform
