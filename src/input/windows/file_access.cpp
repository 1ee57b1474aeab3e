// The C runtime's descriptors, in binary mode: the reader's own text layer
// handles CR LF, and a text-mode descriptor would take the CRs away and end
// the text at the first byte 26 of each read. Sizes and offsets are 64-bit.
// A read from an offset goes to the descriptor's Windows handle with the
// offset in its OVERLAPPED, which each thread gives for its own read: the
// C runtime's _read has one position for all threads.

#include "input/file_access.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <bit>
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

// ReadFile takes a count of 32 bits. At the end of the file it fails with
// ERROR_HANDLE_EOF, which is the end, not a failure.
std::int64_t read_bytes_at(int descriptor, std::int64_t offset, unsigned char* bytes,
                           std::size_t count) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime gives the handle as an integer.
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (file == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  place.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(count, INT_MAX));
  if (ReadFile(file, bytes, wanted, &got, &place) == 0) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

// The processors in the process's affinity mask.
int usable_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) == 0) return 1;
  return std::popcount(static_cast<std::uint64_t>(process_mask));
}

error_number close(int descriptor) {
  return _close(descriptor) == 0 ? no_error : illegal_function_call;
}

}  // namespace sigdots::file_access
