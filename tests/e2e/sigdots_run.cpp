#include "sigdots_run.hpp"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace sigdots::e2e {

sigdots_run::sigdots_run(const std::optional<std::string>& fixture_case,
                         const std::optional<std::string>& display_name,
                         const std::vector<std::string>& overrides) {
  // A case that cannot be copied leaves no sample file, which the run's
  // failure report then shows.
  std::error_code ignored;
  if (fixture_case) {
    std::filesystem::copy_file(
        std::filesystem::path(SIGDOTS_FIXTURES_DIR) / *fixture_case / "sigdots.txt",
        directory_.path() / "sigdots.txt", ignored);
  }
  // The run sees only the session it is given, whatever desktop the tests
  // themselves were started from.
  auto environment =
      test_support::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  if (display_name) environment.push_back("DISPLAY=" + *display_name);
  // The first entry of a name is the one that counts.
  environment.insert(environment.begin(), overrides.begin(), overrides.end());
  started_ = process_.start({SIGDOTS_BINARY, {}, environment, directory_.path()});
}

bool still_runs(test_support::child_process& program, std::chrono::milliseconds time) {
  return !program.wait_for_end(time);
}

std::string describe(const test_support::child_end& end) {
  if (end.exited) return "exit code " + std::to_string(end.exit_code);
  return "signal " + std::to_string(end.signal_number) + " (" + strsignal(end.signal_number) + ")";
}

}  // namespace sigdots::e2e
