// The main thread's wake on POSIX: an eventfd, whose counter keeps the wakes
// given while the main thread does not sleep. The sleep waits in poll until
// the counter is above zero, then clears it; the write of a wake is one
// system call, safe in a signal handler.

#include "process/main_thread_wake.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace sigdots {
namespace {

// Read by the signal handlers on any thread; -1 before the open.
std::atomic<int> wake_descriptor{-1};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

bool open_main_thread_wake() {
  if (wake_descriptor >= 0) return true;
  // Non-blocking, so that taking the wakes never waits for one.
  wake_descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return wake_descriptor >= 0;
}

void wake_main_thread() {
  const int descriptor = wake_descriptor;
  if (descriptor < 0) return;
  const std::uint64_t one = 1;
  // The counter cannot fill up with wakes that the main thread takes, so
  // the write does not fail.
  [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
}

// poll rather than a blocking read: a signal ends it whatever its handler's
// flags say (an end request's handler has written its wake by then), and the
// thread checker's runtime, which holds a signal back until the thread
// leaves a call it does not know to block, knows poll for one.
void sleep_until_woken() {
  pollfd wake{wake_descriptor, POLLIN, 0};
  if (::poll(&wake, 1, -1) <= 0) return;
  std::uint64_t wakes = 0;
  [[maybe_unused]] const ssize_t taken = ::read(wake_descriptor, &wakes, sizeof wakes);
}

}  // namespace sigdots
