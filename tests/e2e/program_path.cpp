/*
 * Finds a desktop program along PATH, starts it and waits for the one line with which it says that
 * it is ready. The line travels through a pipe: the program inherits the write end and learns its
 * number from its arguments, while the test reads the other end until a deadline. Both ends are
 * closed here before the line is returned.
 */
#include "program_path.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

namespace sigdots::e2e {
namespace {

constexpr int line_poll_ms = 100;

// Reads one line that a starting program writes to `fd` once it is ready.
std::string read_line(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + desktop_start_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    // Timeouts and failed polls both lead back to the deadline check.
    if (poll(&entry, 1, line_poll_ms) <= 0) continue;
    char character = 0;
    // End of file before the line break drops what came so far, so a half-written line counts as
    // none.
    if (read(fd, &character, 1) != 1) break;
    if (character == '\n') return line;
    line += character;
  }
  return {};
}

}  // namespace

std::filesystem::path program_in_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  while (!directories.empty()) {
    const auto end = directories.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(directories.substr(0, end)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    // "/usr/bin:/bin" leaves "/bin", then nothing, which ends the loop.
    directories = end == std::string_view::npos ? "" : directories.substr(end + 1);
  }
  return name;
}

std::string start_and_read_line(test_support::child_process& program, std::string_view name,
                                const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment,
                                const std::optional<test_support::user_identity>& identity) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return {};
  // Only the write end goes to the program.
  fcntl(ends[1], F_SETFD, 0);
  static constexpr std::string_view fd_mark = "{fd}";
  std::vector<std::string> filled;
  for (std::string argument : arguments) {
    if (const auto at = argument.find(fd_mark); at != std::string::npos) {
      argument.replace(at, fd_mark.size(), std::to_string(ends[1]));
    }
    filled.push_back(std::move(argument));
  }
  const bool started = program.start({program_in_path(name), filled, environment, "/", identity});
  // With this copy left open, the program's exit would not show as end of file, and read_line
  // would run on to its deadline.
  close(ends[1]);
  std::string line = started ? read_line(ends[0]) : std::string();
  close(ends[0]);
  if (line.empty()) program.wait_for_end(desktop_poll_interval);
  return line;
}

}  // namespace sigdots::e2e
