#include "display/presentation_wake.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>

namespace sigdots {
namespace {

timespec as_timespec(presentation_wake::duration limit) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(limit);
  return {seconds.count(), std::chrono::nanoseconds(limit - seconds).count()};
}

}  // namespace

bool presentation_wake::open() {
  // Non-blocking, so that taking the wakes never waits for one.
  descriptor_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return descriptor_ >= 0;
}

void presentation_wake::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

bool presentation_wake::watches_display(int display_connection) { return display_connection >= 0; }

display_input presentation_wake::watch_display(int display_connection, duration limit) {
  pollfd connection{display_connection, POLLIN, 0};
  const timespec watch_time = as_timespec(limit);
  const int result = ppoll(&connection, 1, &watch_time, nullptr);
  if (result == 0) return display_input::none;
  return result > 0 && connection.revents == POLLIN ? display_input::arrived
                                                    : display_input::failed;
}

// A connection of -1 is left out of the watch.
bool presentation_wake::idle(int display_connection) {
  std::array<pollfd, 2> watched{{{display_connection, POLLIN, 0}, {descriptor_, POLLIN, 0}}};
  const int result = ppoll(watched.data(), watched.size(), nullptr, nullptr);
  if (watched[1].revents != 0) take_wakes();
  return result < 0 || watched[0].revents != 0;
}

void presentation_wake::wake() {
  const std::uint64_t one = 1;
  // A failed write can only mean a counter already far from zero: the
  // thread wakes all the same.
  [[maybe_unused]] const ssize_t written = ::write(descriptor_, &one, sizeof one);
}

std::uint64_t presentation_wake::take_wakes() {
  std::uint64_t count = 0;
  if (::read(descriptor_, &count, sizeof count) != sizeof count) return 0;
  return count;
}

}  // namespace sigdots
