// The real program, run in a fresh working directory without a display: how
// it ends, what it writes to standard error and its exit code.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "temporary_directory.hpp"

namespace sigdots {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test_support::child_process;
using test_support::temporary_directory;

// Far beyond any normal end, so that a hang fails the test and nothing more.
constexpr milliseconds hang_limit{10000};

test_support::child_command sigdots_command(const fs::path& working_directory,
                                            std::vector<std::string> arguments = {}) {
  return {SIGDOTS_BINARY, std::move(arguments),
          test_support::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
          working_directory};
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

void no_sample_file(const fs::path&) {}
void directory_as_sample_file(const fs::path& directory) {
  fs::create_directory(directory / "sigdots.txt");
}
void fifo_as_sample_file(const fs::path& directory) {
  ::mkfifo((directory / "sigdots.txt").c_str(), 0600);
}
void typical_sample_file(const fs::path& directory) {
  write_file(directory / "sigdots.txt", "0,0,0,0\n1,0,0,100\n2,0,0,-100\n3,0,0,0\n");
}

struct ending_case {
  const char* name;
  void (*prepare)(const fs::path& directory);
  std::vector<std::string> arguments;
  int exit_code;
  std::string_view report;
};

constexpr std::string_view file_not_found_at_line_8 =
    "\nAborting due to runtime error 2 (file not found) at line 8 of sigdots()\n\n";

const ending_case ending_cases[] = {
    {"missing_file", no_sample_file, {}, 2, file_not_found_at_line_8},
    {"arguments_ignored", no_sample_file, {"sigdots.txt", "--help"}, 2, file_not_found_at_line_8},
    {"directory_named_like_the_file", directory_as_sample_file, {}, 2, file_not_found_at_line_8},
    {"fifo_named_like_the_file",
     fifo_as_sample_file,
     {},
     1,
     "\nAborting due to runtime error 1 (illegal function call) at line 8 of sigdots()\n\n"},
    {"no_display",
     typical_sample_file,
     {},
     1,
     "\nAborting due to runtime error 1 (illegal function call) at line 16 of sigdots()\n\n"},
};

// Names the case in the test list, where the bytes would be noise.
void PrintTo(const ending_case& c, std::ostream* out) { *out << c.name; }

class process_ending : public ::testing::TestWithParam<ending_case> {};

TEST_P(process_ending, writes_exactly_the_report_and_exits_with_its_number) {
  const ending_case& c = GetParam();
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  c.prepare(directory.path());

  child_process child;
  ASSERT_TRUE(child.start(sigdots_command(directory.path(), c.arguments))) << child.start_failure();
  ASSERT_TRUE(child.wait_for_end(hang_limit)) << "still running";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, c.exit_code);
  EXPECT_EQ(child.standard_error(), c.report);
  EXPECT_EQ(child.standard_output(), "");
}

INSTANTIATE_TEST_SUITE_P(, process_ending, ::testing::ValuesIn(ending_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Big enough that loading takes more than a second, so the signal arrives
// while it runs.
constexpr std::size_t large_file_size_bytes = 200 * 1024 * 1024;
constexpr milliseconds end_after_signal_limit{1000};
constexpr milliseconds poll_interval{5};

void write_large_sample_file(const fs::path& path) {
  const std::string line = "5000,1.5,-2,7.25\n";
  std::string block;
  while (block.size() < 1024 * 1024) block += line;
  std::ofstream out(path, std::ios::binary);
  for (std::size_t written = 0; written < large_file_size_bytes; written += block.size()) {
    out << block;
  }
}

struct signal_case {
  const char* name;
  int signal_number;
  int exit_code;
  std::string_view report;
};

const signal_case signal_cases[] = {
    {"SIGTERM", SIGTERM, 13,
     "\nAborting due to runtime error 13 (\"termination request\" signal)\n\n"},
    {"SIGINT", SIGINT, 9, "\nAborting due to runtime error 9 (\"interrupted\" signal)\n\n"},
    {"SIGSEGV", SIGSEGV, 12,
     "\nAborting due to runtime error 12 (\"segmentation violation\" signal)\n\n"},
};

void PrintTo(const signal_case& c, std::ostream* out) { *out << c.name; }

class process_signal : public ::testing::TestWithParam<signal_case> {};

TEST_P(process_signal, during_the_load_ends_promptly_with_its_report) {
  const signal_case& c = GetParam();
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  const fs::path sample_file = directory.path() / "sigdots.txt";
  write_large_sample_file(sample_file);

  child_process child;
  ASSERT_TRUE(child.start(sigdots_command(directory.path()))) << child.start_failure();
  // The file is opened after start-up has installed the handlers.
  const auto give_up = std::chrono::steady_clock::now() + hang_limit;
  while (!child.has_file_open(sample_file) && std::chrono::steady_clock::now() < give_up) {
    ASSERT_FALSE(child.wait_for_end(poll_interval))
        << "ended before the signal: " << child.standard_error();
  }
  ASSERT_TRUE(child.send_signal(c.signal_number));
  ASSERT_TRUE(child.wait_for_end(end_after_signal_limit)) << "no end within 1 s of the signal";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, c.exit_code);
  EXPECT_EQ(child.standard_error(), c.report);
}

INSTANTIATE_TEST_SUITE_P(, process_signal, ::testing::ValuesIn(signal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots
