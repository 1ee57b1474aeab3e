#pragma once

// A fresh working directory for one test, since the reader opens names
// relative to it; it is left and removed again at the end of the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_platform.hpp"

namespace sigdots {

class scratch_directory {
 public:
  scratch_directory() {
    directory_ = test_support::make_fresh_directory(testing::TempDir(), "sigdots-reader-");
    if (directory_.empty()) {
      ADD_FAILURE() << "no temporary directory";
      return;
    }
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
  }
  ~scratch_directory() {
    if (directory_.empty()) return;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

 private:
  std::filesystem::path directory_;
  std::filesystem::path previous_;
};

inline void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline void append_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::app);
  out << bytes;
}

}  // namespace sigdots
