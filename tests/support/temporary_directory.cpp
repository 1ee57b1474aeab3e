#include "temporary_directory.hpp"

#include <system_error>

#include "test_platform.hpp"

namespace sigdots::test_support {

temporary_directory::temporary_directory() {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
  if (!error) path_ = make_fresh_directory(parent, "sigdots-test-");
}

temporary_directory::~temporary_directory() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace sigdots::test_support
