// The time from the start of a process to its complete picture on a Wayland
// compositor's output. Starts the program in a folder and captures the
// output with grim, again and again with a few captures under way at once,
// until a capture equals the expected one. Prints the milliseconds from the
// start to the end of the first capture that differs from the empty output
// (the window shown) and to the end of the one that equals the expected
// picture, then the number of captures taken and the median time one took,
// which bounds the figures' resolution. Then it ends the
// program (its standard error is dropped, and with it the report of that
// end).
//
// A compositor shows a client's new buffer with the next frame it draws,
// and grim's capture, too, is taken when the compositor draws: a capture
// under way when the picture first reaches the output ends right after it.
// The program and the peer it is compared with are timed alike, so what a
// capture costs the compositor weighs on both.
//
// Usage: wayland_first_picture_timer PROGRAM FOLDER EXPECTED_PPM EMPTY_PPM
// Exit code 0 with the figures on standard output, 1 with a message on
// standard error when no capture showed the expected picture before the
// program ended or 20 s had passed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "program_start.hpp"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// Gives up when the picture has not shown by then.
constexpr std::chrono::seconds give_up_after{20};
// Captures under way at once, and the least time between their starts: the
// shorter a capture's wait for the compositor's next frame, the sooner it
// ends after the frame that shows the picture.
constexpr std::size_t captures_at_once = 3;
constexpr auto capture_spacing = std::chrono::milliseconds{2};
constexpr int poll_interval_ms = 1;
constexpr std::size_t read_chunk_bytes = 64 * 1024;

double milliseconds_between(clock_type::time_point from, clock_type::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<std::string> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One run of grim, writing the output's picture as PPM into a pipe.
struct capture {
  pid_t process = -1;
  int pipe_fd = -1;
  clock_type::time_point started{};
  std::string picture;
};

std::optional<capture> start_capture() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char grim[] = "grim";
  char type_option[] = "-t";
  char type[] = "ppm";
  char to_output[] = "-";
  char* arguments[] = {grim, type_option, type, to_output, nullptr};
  capture started{-1, ends[0], clock_type::now(), {}};
  const int failure = posix_spawnp(&started.process, grim, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (failure != 0) {
    close(ends[0]);
    return std::nullopt;
  }
  return started;
}

// Reads what the capture has written; true once it has ended.
bool read_capture(capture& shot) {
  char chunk[read_chunk_bytes];
  const ssize_t count = read(shot.pipe_fd, chunk, sizeof chunk);
  if (count > 0) {
    shot.picture.append(chunk, static_cast<std::size_t>(count));
    return false;
  }
  close(shot.pipe_fd);
  waitpid(shot.process, nullptr, 0);
  return true;
}

void end_capture(capture& shot) {
  kill(shot.process, SIGTERM);
  close(shot.pipe_fd);
  waitpid(shot.process, nullptr, 0);
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PROGRAM FOLDER EXPECTED_PPM EMPTY_PPM\n", argv[0]);
    return 2;
  }
  const std::optional<std::string> expected = file_bytes(argv[3]);
  const std::optional<std::string> empty = file_bytes(argv[4]);
  if (!expected || expected->empty() || !empty || empty->empty()) {
    std::fprintf(stderr, "wayland_first_picture_timer: cannot read %s and %s\n", argv[3], argv[4]);
    return 1;
  }

  const clock_type::time_point start = clock_type::now();
  const pid_t child = sigdots::bench::start_in_folder(argv[1], argv[2]);
  if (child < 0) {
    std::fprintf(stderr, "wayland_first_picture_timer: cannot start %s\n", argv[1]);
    return 1;
  }

  std::vector<capture> under_way;
  std::vector<double> capture_ms;
  std::optional<clock_type::time_point> window_shown;
  std::optional<clock_type::time_point> shown;
  clock_type::time_point latest_start{};
  clock_type::time_point now = start;
  bool ended = false;
  while (!shown && !ended && now - start < give_up_after) {
    if (under_way.size() < captures_at_once && now - latest_start >= capture_spacing) {
      if (std::optional<capture> shot = start_capture()) {
        latest_start = shot->started;
        under_way.push_back(std::move(*shot));
      }
    }
    std::vector<pollfd> pipes;
    for (const capture& shot : under_way) pipes.push_back({shot.pipe_fd, POLLIN, 0});
    poll(pipes.data(), pipes.size(), poll_interval_ms);
    for (std::size_t i = 0; i < pipes.size(); ++i) {
      if (pipes[i].revents == 0 || !read_capture(under_way[i])) continue;
      now = clock_type::now();
      capture_ms.push_back(milliseconds_between(under_way[i].started, now));
      if (!window_shown && under_way[i].picture != *empty) window_shown = now;
      if (!shown && under_way[i].picture == *expected) shown = now;
      under_way[i].process = -1;
    }
    std::erase_if(under_way, [](const capture& shot) { return shot.process < 0; });
    ended = waitpid(child, nullptr, WNOHANG) == child;
    now = clock_type::now();
  }
  for (capture& shot : under_way) end_capture(shot);
  if (!ended) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }

  if (!shown) {
    std::fprintf(stderr,
                 "wayland_first_picture_timer: %s showed no expected picture in %zu captures%s\n",
                 argv[1], capture_ms.size(), ended ? "; it ended" : "");
    return 1;
  }
  std::printf("%.1f %.1f %zu %.1f\n", milliseconds_between(start, *window_shown),
              milliseconds_between(start, *shown), capture_ms.size(), median(capture_ms));
  return 0;
}
