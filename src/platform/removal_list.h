#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace platform {

// Files to remove should a signal end the run, named before they are needed:
// the handler only reads the names that are armed, as the system spells them,
// and never waits for a lock. Arming and disarming are the main thread's.
template <typename Char>
struct RemovalList {
  static constexpr std::size_t kSlots = 8;  // far more than a run has reports
  std::array<std::basic_string<Char>, kSlots> names;
  std::array<std::atomic<const Char*>, kSlots> armed{};
};

template <typename Char>
void arm(RemovalList<Char>& list, std::basic_string<Char> name) {
  for (std::size_t slot = 0; slot < list.kSlots; ++slot) {
    if (list.armed[slot].load() != nullptr) continue;
    list.names[slot] = std::move(name);
    list.armed[slot].store(list.names[slot].c_str());
    return;
  }
}

template <typename Char>
void disarm(RemovalList<Char>& list, const std::basic_string<Char>& name) {
  for (std::size_t slot = 0; slot < list.kSlots; ++slot) {
    if (list.armed[slot].load() != nullptr && list.names[slot] == name) {
      list.armed[slot].store(nullptr);
      return;
    }
  }
}

// Safe in a signal handler, as long as `remove` is.
template <typename Char, typename Remove>
void removeArmed(const RemovalList<Char>& list, Remove remove) {
  for (const std::atomic<const Char*>& name : list.armed) {
    if (const Char* armed = name.load()) remove(armed);
  }
}

}  // namespace platform
