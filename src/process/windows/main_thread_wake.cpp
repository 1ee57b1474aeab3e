// The main thread's wake on Windows: an auto-reset event object, which stays
// set from a wake until the main thread's next wait takes it. SetEvent may
// be called from the console's control handler thread and from a signal
// handler of the C runtime alike.

#include "process/main_thread_wake.hpp"

#include <windows.h>

#include <atomic>

namespace sigdots {
namespace {

// Read by the handlers on any thread; none before the open.
std::atomic<HANDLE> wake_event{nullptr};
static_assert(std::atomic<HANDLE>::is_always_lock_free);

}  // namespace

bool open_main_thread_wake() {
  if (wake_event != nullptr) return true;
  wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return wake_event != nullptr;
}

void wake_main_thread() {
  const HANDLE event = wake_event;
  if (event != nullptr) SetEvent(event);
}

void sleep_until_woken() { WaitForSingleObject(wake_event, INFINITE); }

}  // namespace sigdots
