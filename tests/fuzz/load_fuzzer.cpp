// libFuzzer's entry: every input becomes the sample file, which the reader
// opens by name, and goes through the program's load loop. The file lives in
// memory (/dev/shm) where there is one, since it is written for every input.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "load_check.hpp"

namespace {

namespace fs = std::filesystem;

fs::path working_directory;
fs::path sample_file;

void remove_working_directory() {
  std::error_code ignored;
  fs::remove_all(working_directory, ignored);
}

fs::path temporary_root() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (temporary_root() / "sigdots-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("sigdots fuzzer: mkdtemp");
    std::abort();
  }
  working_directory = pattern;
  sample_file = working_directory / "sigdots.txt";
  std::atexit(remove_working_directory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string violation =
      sigdots::fuzz::load_violation(std::span<const std::uint8_t>(data, size), sample_file);
  if (!violation.empty()) {
    std::fprintf(stderr, "sigdots fuzzer: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
