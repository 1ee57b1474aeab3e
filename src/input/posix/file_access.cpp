#include "input/file_access.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sigdots::file_access {

// Sizes beyond 2 GiB must measure correctly.
static_assert(sizeof(off_t) == 8, "the file size needs 64-bit offsets");

error_number open_for_reading(const char* path, int& descriptor, std::int64_t& size_bytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the pipe is then
  // refused because its size cannot be measured.
  const int opened = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return file_not_found;

  struct stat status {};
  if (fstat(opened, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(opened);
    return file_not_found;
  }
  const off_t size = lseek(opened, 0, SEEK_END);
  if (size < 0) {
    ::close(opened);
    return illegal_function_call;
  }
  if (lseek(opened, 0, SEEK_SET) != 0) {
    ::close(opened);
    return file_not_found;
  }
  descriptor = opened;
  size_bytes = size;
  return no_error;
}

std::int64_t read_bytes_at(int descriptor, std::int64_t offset, unsigned char* bytes,
                           std::size_t count) {
  return ::pread(descriptor, bytes, count, offset);
}

// The affinity mask, which taskset and a container's CPU set narrow; the
// count of processors on line would ignore them.
int usable_processors() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (sched_getaffinity(0, sizeof processors, &processors) != 0) return 1;
  return CPU_COUNT(&processors);
}

error_number close(int descriptor) {
  // Never retried, not even after EINTR: Linux has released the descriptor
  // by then, and another thread may already have been given its number.
  return ::close(descriptor) == 0 ? no_error : illegal_function_call;
}

}  // namespace sigdots::file_access
