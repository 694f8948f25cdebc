#include <pthread.h>
#include <sys/resource.h>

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

}  // namespace

Result<Thread> startThread(std::function<void()> run, std::size_t stackBytes) {
  pthread_attr_t attributes;
  if (const int code = ::pthread_attr_init(&attributes)) return {{}, threadError(code)};
  auto owned = std::make_unique<std::function<void()>>(std::move(run));
  pthread_t thread{};
  int code = ::pthread_attr_setstacksize(&attributes, stackBytes);
  if (code == 0) code = ::pthread_create(&thread, &attributes, runThread, owned.get());
  ::pthread_attr_destroy(&attributes);
  if (code != 0) return {{}, threadError(code)};
  static_cast<void>(owned.release());  // the thread's now
  return {{static_cast<std::uintptr_t>(thread)}, {}};
}

void joinThread(Thread thread) { ::pthread_join(static_cast<pthread_t>(thread.handle), nullptr); }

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
