#include "test_platform.hpp"

#include <sys/stat.h>

#include <system_error>

namespace sigdots::test_support {

bool make_fifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600) == 0; }

bool link_to_endless_device(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_symlink("/dev/zero", path, error);
  return !error;
}

}  // namespace sigdots::test_support
