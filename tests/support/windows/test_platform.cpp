#include "test_platform.hpp"

#include <fcntl.h>
#include <io.h>

namespace sigdots::test_support {

std::optional<std::array<int, 2>> open_pipe() {
  constexpr unsigned int buffer_bytes = 4096;
  std::array<int, 2> ends{};
  if (_pipe(ends.data(), buffer_bytes, _O_BINARY) != 0) return std::nullopt;
  return ends;
}

// Windows has no FIFO in its file system, and no device file to link to.
bool make_fifo(const std::filesystem::path&) { return false; }

socket_file::socket_file(const std::filesystem::path&) {}
socket_file::~socket_file() = default;

bool link_to_endless_device(const std::filesystem::path&) { return false; }

}  // namespace sigdots::test_support
