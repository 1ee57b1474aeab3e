// The main thread's wake on POSIX: an eventfd, whose counter keeps the wakes
// given while the main thread does not sleep. Its read blocks until the
// counter is above zero and clears it; the write of a wake is one system
// call, safe in a signal handler.

#include "process/main_thread_wake.hpp"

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
  wake_descriptor = eventfd(0, EFD_CLOEXEC);
  return wake_descriptor >= 0;
}

void wake_main_thread() {
  const int descriptor = wake_descriptor;
  if (descriptor < 0) return;
  const std::uint64_t one = 1;
  // The counter cannot fill up with wakes that the main thread takes, so
  // the write neither blocks nor fails.
  [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
}

// The handler of an end request writes its wake before the read resumes
// (SA_RESTART); a signal whose handler does not restart the read ends the
// sleep early, which the caller allows for.
void sleep_until_woken() {
  std::uint64_t wakes = 0;
  [[maybe_unused]] const ssize_t taken = ::read(wake_descriptor, &wakes, sizeof wakes);
}

}  // namespace sigdots
