// The C runtime's descriptors, in binary mode: the reader's own text layer
// handles CR LF, and a text-mode descriptor would take the CRs away and end
// the text at the first byte 26 of each read. Sizes and offsets are 64-bit.

#include "input/file_access.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace sigdots::file_access {

error_number open_for_reading(const char* path, int& descriptor, std::int64_t& size_bytes) {
  const int opened = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (opened < 0) return file_not_found;

  struct _stat64 status {};
  if (_fstat64(opened, &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR) {
    _close(opened);
    return file_not_found;
  }
  const std::int64_t size = _lseeki64(opened, 0, SEEK_END);
  if (size < 0) {
    _close(opened);
    return illegal_function_call;
  }
  if (_lseeki64(opened, 0, SEEK_SET) != 0) {
    _close(opened);
    return file_not_found;
  }
  descriptor = opened;
  size_bytes = size;
  return no_error;
}

// _read takes a count of at most INT_MAX.
std::int64_t read_bytes(int descriptor, unsigned char* bytes, std::size_t count) {
  return _read(descriptor, bytes, static_cast<unsigned int>(std::min<std::size_t>(count, INT_MAX)));
}

error_number close(int descriptor) {
  return _close(descriptor) == 0 ? no_error : illegal_function_call;
}

}  // namespace sigdots::file_access
