// The inputs kept for the fuzzer, its hand-made seeds and every input with
// which it once found a fault, loaded in the ordinary test run: what the
// fuzzer found stays fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "load_check.hpp"
#include "temporary_directory.hpp"

namespace sigdots {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> kept_inputs() {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::recursive_directory_iterator(SIGDOTS_FIXTURES_DIR)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(load_check, holds_for_every_kept_input) {
  const test_support::temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  const std::vector<fs::path> inputs = kept_inputs();
  ASSERT_FALSE(inputs.empty()) << "no inputs under " << SIGDOTS_FIXTURES_DIR;
  for (const fs::path& input : inputs) {
    EXPECT_EQ(fuzz::load_violation(bytes_of(input), directory.path() / "sigdots.txt"), "")
        << fs::relative(input, SIGDOTS_FIXTURES_DIR);
  }
}

}  // namespace
}  // namespace sigdots
