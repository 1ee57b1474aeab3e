#pragma once

// One run of the real sigdots binary: started in a fresh temporary working
// directory that holds a fixture case's sigdots.txt (or no sample file at
// all), on the given X display, on a desktop that its environment names, or
// with no display at all. A case is a directory of fixtures/, or one
// elsewhere given by its absolute path.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "temporary_directory.hpp"

namespace sigdots::e2e {

// How a run reaches a desktop: the environment entries that name it, and the
// user to run as where the desktop belongs to another user than the test's.
struct desktop_access {
  std::vector<std::string> environment;  // "NAME=value", in place of the test's own
  std::optional<test_support::user_identity> identity = std::nullopt;
  // A copy of the program that the user can reach; empty: the build's own.
  std::filesystem::path program = {};
};

// The build's own program, or the one that SIGDOTS_E2E_PROGRAM names: the
// Windows build's sigdots.exe under wine (tests/e2e/CMakeLists.txt).
std::filesystem::path program_under_test();

class sigdots_run {
 public:
  // `fixture_case` nothing: no sample file. `display_name` nothing: neither
  // DISPLAY nor WAYLAND_DISPLAY is set. `overrides` ("NAME=value") take the
  // place of the entries of those names that the run would otherwise get.
  sigdots_run(const std::optional<std::string>& fixture_case,
              const std::optional<std::string>& display_name,
              const std::vector<std::string>& overrides = {});
  // The working directory and the sample file then belong to the desktop's
  // user.
  sigdots_run(const std::optional<std::string>& fixture_case, const desktop_access& desktop);
  // Ends the program if it still runs, and fails the test where a System V
  // shared-memory segment that the program created outlives it.
  ~sigdots_run();
  sigdots_run(const sigdots_run&) = delete;
  sigdots_run& operator=(const sigdots_run&) = delete;

  bool started() const { return started_; }
  std::filesystem::path sample_file() const { return directory_.path() / "sigdots.txt"; }
  test_support::child_process& process() { return process_; }

 private:
  test_support::temporary_directory directory_;
  // Destroyed first, so the program is gone before its directory.
  test_support::child_process process_;
  bool started_ = false;
};

// Lets the program run for `time` at most, collecting its output; false once
// it has ended. Output that arrives cuts the time short. The default is the
// shortest time in which the wait also looks for the program's end.
bool still_runs(test_support::child_process& program,
                std::chrono::milliseconds time = std::chrono::milliseconds{5});

std::string describe(const test_support::child_end& end);

// The System V shared-memory segments that the process `creator` created and
// that are still there (/proc/sysvipc/shm).
int shared_memory_segments_of(pid_t creator);

}  // namespace sigdots::e2e
