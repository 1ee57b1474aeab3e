#include "process/standard_error.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace sigdots {
namespace {

constexpr int standard_error_fd = 2;

// The copy of the real standard error, made at start-up and kept for the
// whole process; -1 when standard error was closed then.
int saved_standard_error = -1;

}  // namespace

void save_standard_error() {
  // A copy from an earlier start belongs to the standard error of then.
  if (saved_standard_error >= 0) close(saved_standard_error);
  saved_standard_error = fcntl(standard_error_fd, F_DUPFD_CLOEXEC, standard_error_fd + 1);
}

// Every report goes to the copy, never to descriptor 2 itself, so no report
// can be lost to the mute. The copy exists before any thread but the main
// thread: a report that took descriptor 2, and so found no copy yet, is
// written before anything can mute, and a fault handler that interrupts
// the main thread runs to its end before the main thread goes on. Nothing
// ever replaces or closes the copy, so a writer on any thread that took it
// before or during a mute still writes to the real standard error.
int report_descriptor() {
  return saved_standard_error >= 0 ? saved_standard_error : standard_error_fd;
}

standard_error_muted::standard_error_muted() {
  // In the program start-up has made the copy already.
  if (saved_standard_error < 0) save_standard_error();
  const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_device < 0) return;
  if (null_device == standard_error_fd) {
    // Standard error was closed: /dev/null now holds its place, and a report
    // has nowhere to go either way.
    muted_ = true;
    return;
  }
  muted_ = dup2(null_device, standard_error_fd) == standard_error_fd;
  close(null_device);
}

standard_error_muted::~standard_error_muted() {
  if (!muted_) return;
  if (saved_standard_error < 0) {
    close(standard_error_fd);
    return;
  }
  dup2(saved_standard_error, standard_error_fd);
}

}  // namespace sigdots
