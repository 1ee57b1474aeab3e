#include "process/standard_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace sigdots {
namespace {

constexpr int standard_error_fd = 2;

// The copy of the real standard error is made once and kept for the whole
// process: a report being written on one thread as another thread unmutes
// must never meet a descriptor that has just been closed or reused.
int saved_standard_error = -1;

// Read by the fault handler, so it must be lock-free.
std::atomic<int> current_report_descriptor{standard_error_fd};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

int report_descriptor() { return current_report_descriptor.load(); }

standard_error_muted::standard_error_muted() {
  if (saved_standard_error < 0) {
    saved_standard_error = fcntl(standard_error_fd, F_DUPFD_CLOEXEC, standard_error_fd + 1);
  }
  const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_device < 0) return;
  if (null_device == standard_error_fd) {
    // Standard error was closed: /dev/null now holds its place, and a report
    // has nowhere to go either way.
    muted_ = true;
    return;
  }
  if (saved_standard_error >= 0) current_report_descriptor = saved_standard_error;
  muted_ = dup2(null_device, standard_error_fd) == standard_error_fd;
  close(null_device);
  if (!muted_) current_report_descriptor = standard_error_fd;
}

standard_error_muted::~standard_error_muted() {
  if (!muted_) return;
  if (saved_standard_error < 0) {
    close(standard_error_fd);
    return;
  }
  dup2(saved_standard_error, standard_error_fd);
  current_report_descriptor = standard_error_fd;
}

}  // namespace sigdots
