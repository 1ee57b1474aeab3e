#include "display/presentation_wake.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace sigdots {

bool presentation_wake::open() {
  // Non-blocking, so that taking a wake never waits for one.
  descriptor_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return descriptor_ >= 0;
}

void presentation_wake::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

void presentation_wake::wake_if_idle() {
  if (!idle_) return;
  idle_ = false;
  wake();
}

void presentation_wake::wake() {
  const std::uint64_t one = 1;
  // A failed write can only mean a counter already far from zero: the
  // thread wakes all the same.
  [[maybe_unused]] const ssize_t written = ::write(descriptor_, &one, sizeof one);
}

void presentation_wake::take_wake() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(descriptor_, &count, sizeof count);
}

}  // namespace sigdots
