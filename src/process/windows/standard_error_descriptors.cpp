// The C runtime's descriptors: text mode unless told otherwise, and a
// _dup2 that gives 0 on success rather than the descriptor.

#include "process/standard_error_descriptors.hpp"

#include <fcntl.h>
#include <io.h>

#include "process/standard_error.hpp"

namespace sigdots {

// A write to a pipe whose reader has gone fails with an error; no signal
// comes of it.
void hold_off_broken_pipe_signal() {}

namespace descriptors {

// The runtime's copies are inherited; the program starts no child process.
int copy_for_reports(int descriptor) {
  const int copy = _dup(descriptor);
  if (copy >= 0) _setmode(copy, _O_BINARY);
  return copy;
}

int open_null_device() { return _open("NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT); }

bool replace(int target, int source) { return _dup2(source, target) == 0; }

void close(int descriptor) { _close(descriptor); }

}  // namespace descriptors
}  // namespace sigdots
