#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
// not count, nor does one the host's other guests kept waiting.
ThreadUsage threadUsage() {
  rusage usage{};
  if (::getrusage(RUSAGE_THREAD, &usage) != 0) return {};
  const auto time = [](const timeval& value) {
    return std::chrono::seconds(value.tv_sec) + std::chrono::microseconds(value.tv_usec);
  };
  return {time(usage.ru_utime) + time(usage.ru_stime), static_cast<std::uint64_t>(usage.ru_nvcsw)};
}

}  // namespace platform
