// Displays other than the local desktop's: one behind a slow link, reached
// over the network as through `ssh -X`, shows the picture within a few of
// the link's round trips and still ends on a key; a server that refuses
// shared memory still gets the exact picture; and a desktop without a
// session bus is left with no process of the run's behind it.

#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "delayed_x_link.hpp"
#include "e2e_test.hpp"
#include "program_path.hpp"
#include "x_input.hpp"

namespace sigdots::e2e {
namespace {

using clock_type = std::chrono::steady_clock;

// Each way, as on a link to a machine on another continent.
constexpr auto link_delay = 50ms;
constexpr auto link_round_trip = 2 * link_delay;
// A program that asks the server for everything at once and waits for it
// together needs a handful of round trips; one that waits for every answer
// in turn, a hundred or more.
constexpr int picture_round_trips_limit = 20;
constexpr int key_to_end_round_trips_limit = 10;
// A process that the run started may still be on its way out just after
// the run's end.
constexpr auto leftover_grace = 1s;
constexpr auto poll_interval = 5ms;

using e2e_slow_link = e2e_test;

TEST_F(e2e_slow_link, shows_the_plot_within_a_few_round_trips_and_a_key_ends_the_run) {
  const delayed_x_link link(session().display_name(), link_delay);
  ASSERT_TRUE(link.ready());
  const clock_type::time_point start = clock_type::now();
  sigdots_run run(typical_case, link.display_name());
  Window window = None;
  ASSERT_TRUE(wait_for_window(run.process(), window));
  ASSERT_TRUE(wait_for_picture(window, expected_plot(typical_dots)));
  const auto picture_time =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
  EXPECT_LE(picture_time, picture_round_trips_limit * link_round_trip)
      << "the picture took " << picture_time.count() << " ms, more than "
      << picture_round_trips_limit << " round trips of a link that delays each way by "
      << link_delay.count() << " ms";

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run.process(), 0, "", key_to_end_round_trips_limit * link_round_trip));
}

// Xvfb without its MIT-SHM extension, as a server is that shares no memory
// with its clients.
class e2e_server_without_shared_memory : public e2e_test {
 protected:
  static void SetUpTestSuite() { start_session(desktop_screen, {"-extension", "MIT-SHM"}); }
};

TEST_F(e2e_server_without_shared_memory, shows_the_exact_plot_and_a_key_ends_the_run) {
  int opcode = 0;
  int first_event = 0;
  int first_error = 0;
  ASSERT_FALSE(XQueryExtension(session().display(), "MIT-SHM", &opcode, &first_event, &first_error))
      << "the server still offers shared memory";
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// The places where a D-Bus client looks for the session bus: its address,
// and the runtime directory where a user's bus has its socket.
constexpr const char* session_bus_variables[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};

// No session bus for the runs of its tests.
class e2e_no_session_bus : public e2e_test {
 protected:
  void SetUp() override {
    e2e_test::SetUp();
    for (const char* name : session_bus_variables) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) setenv(session_bus_variables[i], saved_[i]->c_str(), 1);
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

// The command lines of the processes whose environment holds `entry`.
std::vector<std::string> processes_with_environment_entry(const std::string& entry) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
    std::ifstream environment(process.path() / "environ");
    std::string variable;
    bool marked = false;
    while (!marked && std::getline(environment, variable, '\0')) marked = variable == entry;
    if (!marked) continue;
    std::ifstream command_file(process.path() / "cmdline");
    std::string command((std::istreambuf_iterator<char>(command_file)),
                        std::istreambuf_iterator<char>());
    std::replace(command.begin(), command.end(), '\0', ' ');
    found.push_back(process.path().filename().string() + ": " + command);
  }
  return found;
}

// Everything the run starts inherits its environment, with the mark that
// only this run's processes carry.
TEST_F(e2e_no_session_bus, leaves_no_process_of_the_run_behind) {
  // With no session bus, a D-Bus client starts one through dbus-launch;
  // where that is missing, nothing is left whatever the program does.
  ASSERT_TRUE(program_in_path("dbus-launch").is_absolute())
      << "dbus-launch is not installed (Debian package dbus-x11)";
  const std::string mark = "SIGDOTS_E2E_RUN_MARK=" + std::to_string(getpid()) + "-no-bus";
  sigdots_run run(typical_case, session().display_name(), {mark});
  Window window = None;
  ASSERT_TRUE(wait_for_window(run.process(), window));
  ASSERT_TRUE(wait_for_picture(window, expected_plot(typical_dots)));
  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  ASSERT_TRUE(ends_with(run.process(), 0, ""));

  const clock_type::time_point deadline = clock_type::now() + leftover_grace;
  std::vector<std::string> left = processes_with_environment_entry(mark);
  while (!left.empty() && clock_type::now() < deadline) {
    std::this_thread::sleep_for(poll_interval);
    left = processes_with_environment_entry(mark);
  }
  std::string listed;
  for (const std::string& process : left) listed += "\n  " + process;
  EXPECT_TRUE(left.empty()) << "left behind by the run:" << listed;
}

}  // namespace
}  // namespace sigdots::e2e
