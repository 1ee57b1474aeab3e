/*
 * Creates a uniquely named directory with mkdtemp and deletes it in the destructor, with path_
 * staying empty on failure.
 */
#include "temporary_directory.hpp"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace sigdots::test_support {

temporary_directory::temporary_directory() {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "sigdots-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in `pattern`.
  if (!error && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

temporary_directory::~temporary_directory() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace sigdots::test_support
