#include "process/standard_error.hpp"

#include <atomic>

#include "process/standard_error_descriptors.hpp"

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
    saved_standard_error = descriptors::copy_kept_from_children(standard_error_fd);
  }
  const int null_device = descriptors::open_null_device();
  if (null_device < 0) return;
  if (null_device == standard_error_fd) {
    // Standard error was closed: the null device now holds its place, and a
    // report has nowhere to go either way.
    muted_ = true;
    return;
  }
  if (saved_standard_error >= 0) current_report_descriptor = saved_standard_error;
  muted_ = descriptors::replace(standard_error_fd, null_device);
  descriptors::close(null_device);
  if (!muted_) current_report_descriptor = standard_error_fd;
}

standard_error_muted::~standard_error_muted() {
  if (!muted_) return;
  if (saved_standard_error < 0) {
    descriptors::close(standard_error_fd);
    return;
  }
  descriptors::replace(standard_error_fd, saved_standard_error);
  current_report_descriptor = standard_error_fd;
}

}  // namespace sigdots
