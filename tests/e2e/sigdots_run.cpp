#include "sigdots_run.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

namespace sigdots::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto end_grace = 5s;
// The X server lets a segment go once it has seen the connection of the
// client that attached it end, a little after the program's end: wine's
// X11 driver, which attaches one for each window, leaves it there.
constexpr auto segment_release_limit = 1s;
constexpr auto segment_poll_interval = 10ms;

// "DISPLAY=:1" gives "DISPLAY"; an entry without "=" is its own name.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

desktop_access x_display_access(const std::optional<std::string>& display_name,
                                const std::vector<std::string>& overrides) {
  desktop_access access{overrides};
  // An override of DISPLAY wins over display_name, so the two never end up in the list together.
  const bool display_overridden = std::ranges::any_of(
      overrides, [](const std::string& entry) { return name_of(entry) == "DISPLAY"; });
  if (display_name && !display_overridden) access.environment.push_back("DISPLAY=" + *display_name);
  return access;
}

}  // namespace

std::filesystem::path program_under_test() {
  const char* chosen = std::getenv("SIGDOTS_E2E_PROGRAM");
  return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                              : std::filesystem::path(SIGDOTS_BINARY);
}

sigdots_run::sigdots_run(const std::optional<std::string>& fixture_case,
                         const std::optional<std::string>& display_name,
                         const std::vector<std::string>& overrides)
    : sigdots_run(fixture_case, x_display_access(display_name, overrides)) {}

sigdots_run::sigdots_run(const std::optional<std::string>& fixture_case,
                         const desktop_access& desktop) {
  // A case that cannot be copied leaves no sample file, which the run's
  // failure report then shows.
  std::error_code ignored;
  const std::filesystem::path sample_file = this->sample_file();
  if (fixture_case) {
    std::filesystem::copy_file(
        std::filesystem::path(SIGDOTS_FIXTURES_DIR) / *fixture_case / "sigdots.txt", sample_file,
        ignored);
  }
  if (desktop.identity) {
    for (const auto& path : {directory_.path(), sample_file}) {
      // A file that is not there has nothing to hand over.
      [[maybe_unused]] const int handed_over =
          chown(path.c_str(), desktop.identity->user_id, desktop.identity->group_id);
    }
  }
  // The run sees only the session it is given, whatever desktop the tests
  // themselves were started from.
  auto environment =
      test_support::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  std::erase_if(environment, [&](const std::string& entry) {
    return std::ranges::any_of(desktop.environment, [&](const std::string& given) {
      return name_of(given) == name_of(entry);
    });
  });
  environment.insert(environment.end(), desktop.environment.begin(), desktop.environment.end());
  const std::filesystem::path program =
      desktop.program.empty() ? program_under_test() : desktop.program;
  started_ = process_.start({program, {}, environment, directory_.path(), desktop.identity});
}

sigdots_run::~sigdots_run() {
  const pid_t program = process_.pid();
  if (program <= 0) return;
  if (!process_.has_ended()) {
    process_.kill(end_grace);
  }
  const auto deadline = std::chrono::steady_clock::now() + segment_release_limit;
  while (shared_memory_segments_of(program) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(segment_poll_interval);
  }
  EXPECT_EQ(shared_memory_segments_of(program), 0)
      << "shared-memory segments that the program created outlive it";
}

int shared_memory_segments_of(pid_t creator) {
  std::ifstream table("/proc/sysvipc/shm");
  std::string line;
  std::getline(table, line);  // the column names
  int segments = 0;
  while (std::getline(table, line)) {
    std::istringstream columns(line);
    long key = 0;
    long id = 0;
    long permissions = 0;
    unsigned long size = 0;
    pid_t creator_of_segment = 0;
    if (columns >> key >> id >> permissions >> size >> creator_of_segment &&
        creator_of_segment == creator) {
      ++segments;
    }
  }
  return segments;
}

bool still_runs(test_support::child_process& program, std::chrono::milliseconds time) {
  return !program.wait_for_end(time);
}

std::string describe(const test_support::child_end& end) {
  if (end.exited) return "exit code " + std::to_string(end.exit_code);
  // strsignal adds the name, so signal 15 reads as "signal 15 (Terminated)".
  return "signal " + std::to_string(end.signal_number) + " (" + strsignal(end.signal_number) + ")";
}

}  // namespace sigdots::e2e
