#pragma once

// One run of the real sigdots binary: started in a fresh temporary working
// directory that holds a fixture case's sigdots.txt (or no sample file at
// all), on the given X display or with no display at all.

#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "temporary_directory.hpp"

namespace sigdots::e2e {

class sigdots_run {
 public:
  // `fixture_case` nothing: no sample file. `display_name` nothing: neither
  // DISPLAY nor WAYLAND_DISPLAY is set. `overrides` ("NAME=value") take the
  // place of the entries of those names that the run would otherwise get.
  sigdots_run(const std::optional<std::string>& fixture_case,
              const std::optional<std::string>& display_name,
              const std::vector<std::string>& overrides = {});

  bool started() const { return started_; }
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

}  // namespace sigdots::e2e
