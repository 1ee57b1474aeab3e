#pragma once

#include <filesystem>

namespace sigdots::test_support {

// A fresh, empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class temporary_directory {
 public:
  temporary_directory();
  ~temporary_directory();
  temporary_directory(const temporary_directory&) = delete;
  temporary_directory& operator=(const temporary_directory&) = delete;

  // Empty when the directory could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace sigdots::test_support
