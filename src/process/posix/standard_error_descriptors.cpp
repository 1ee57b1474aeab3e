#include "process/standard_error_descriptors.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "process/standard_error.hpp"

namespace sigdots {

// Held off, the signal leaves the write to fail with an error, and the
// process ends before it could be taken.
void hold_off_broken_pipe_signal() {
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
}

namespace descriptors {

// Above standard error, so that the copy never takes its place. A
// descriptor has no text mode here.
int copy_for_reports(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, descriptor + 1); }

int open_null_device() { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }

bool replace(int target, int source) { return dup2(source, target) == target; }

void close(int descriptor) { ::close(descriptor); }

}  // namespace descriptors
}  // namespace sigdots
