#pragma once

// What the tests need of the platform they run on, where POSIX and Windows
// differ: a few kinds of file, and fresh directories. SIGDOTS_TEST_ON_WINDOWS
// comes from the build.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace sigdots::test_support {

inline constexpr bool on_windows = SIGDOTS_TEST_ON_WINDOWS != 0;

// A new, empty directory in `parent`, named `stem` and a random tail; empty
// when none could be made.
std::filesystem::path make_fresh_directory(const std::filesystem::path& parent,
                                           std::string_view stem);

// A pipe's two descriptors, read end first.
std::optional<std::array<int, 2>> open_pipe();

// A FIFO at `path` (POSIX only; false on Windows).
bool make_fifo(const std::filesystem::path& path);

// A socket bound at `path` for as long as it lives (POSIX only: never bound
// on Windows).
class socket_file {
 public:
  explicit socket_file(const std::filesystem::path& path);
  ~socket_file();
  socket_file(const socket_file&) = delete;
  socket_file& operator=(const socket_file&) = delete;

  bool bound() const { return bound_; }

 private:
  int descriptor_ = -1;
  bool bound_ = false;
};

// A link at `path` to a device that reads without end and has no size
// (POSIX's /dev/zero; false on Windows).
bool link_to_endless_device(const std::filesystem::path& path);

}  // namespace sigdots::test_support
