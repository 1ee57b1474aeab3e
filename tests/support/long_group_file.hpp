#pragma once

// A sample file of two groups with a run of blanks between them far longer
// than the reader's buffer: the load loop, which tests for a signal once
// per group, does not come round for as long as the run takes to read.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace sigdots::test_support {

// Long enough that reading it takes more than a second.
inline constexpr std::size_t long_group_blank_bytes = std::size_t{768} << 20;

inline void write_long_group_file(const std::filesystem::path& path) {
  const std::string blanks(std::size_t{1} << 20, ' ');
  std::ofstream out(path, std::ios::binary);
  out << "1,0,0,5\n";
  for (std::size_t written = 0; written < long_group_blank_bytes; written += blanks.size()) {
    out << blanks;
  }
  out << "2,0,0,7\n";
}

}  // namespace sigdots::test_support
