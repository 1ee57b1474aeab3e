#include "test_platform.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace sigdots::test_support {

std::optional<std::array<int, 2>> open_pipe() {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) return std::nullopt;
  return ends;
}

bool make_fifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600) == 0; }

bool link_to_endless_device(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_symlink("/dev/zero", path, error);
  return !error;
}

}  // namespace sigdots::test_support
