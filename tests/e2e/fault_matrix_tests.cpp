// Faults at the moments that are hardest on the program: a signal while the
// dots are being drawn, when the drawing and the presentation thread take
// turns at the screen lock; an interrupt or a termination request inside one
// group of the load that goes on for seconds; and the X server going away while the window
// opens, while the plot is drawn and while the program waits for a key.

#include <signal.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "e2e_test.hpp"
#include "long_group_file.hpp"
#include "signal_reports.hpp"
#include "temporary_directory.hpp"
#include "x_connection_cutter.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

using test_support::every_fault_signal;
using test_support::safe_point_signals;
using test_support::signal_case;

// fixtures/full_table: every index 0 to 10000 named, their values spread over
// all rows, so the dots take the screen lock 10001 times and mark many rows.
constexpr const char* full_table_case = "full_table";

// After the window has been created: the open has its answer and the drawing
// begins about when the test sees it, and the last dots are drawn a few
// milliseconds later, while the window manager puts the window up.
constexpr std::array<std::chrono::milliseconds, 7> signal_delays{0ms, 1ms, 2ms, 3ms,
                                                                 5ms, 8ms, 13ms};

using signal_moment = std::tuple<signal_case, std::chrono::milliseconds>;

class e2e_signal_while_drawing : public e2e_test,
                                 public ::testing::WithParamInterface<signal_moment> {};

TEST_P(e2e_signal_while_drawing, ends_with_its_report_and_exit_code) {
  const auto& [signal, delay] = GetParam();
  const auto run = start(full_table_case);
  Window window = None;
  ASSERT_TRUE(wait_for_window_created(run->process(), window));
  std::this_thread::sleep_for(delay);
  ASSERT_TRUE(run->process().send_signal(signal.signal_number)) << "the program had ended";
  EXPECT_TRUE(ends_with(run->process(), signal.exit_code, signal.report));
}

INSTANTIATE_TEST_SUITE_P(moments, e2e_signal_while_drawing,
                         ::testing::Combine(::testing::ValuesIn(every_fault_signal),
                                            ::testing::ValuesIn(signal_delays)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_after_" +
                                  std::to_string(std::get<1>(info.param).count()) + "ms";
                         });

class e2e_request_during_a_long_load : public e2e_test,
                                       public ::testing::WithParamInterface<signal_case> {};

// Acted on before the window opens, however long the load's groups are.
TEST_P(e2e_request_during_a_long_load, ends_the_program_within_a_second) {
  const test_support::temporary_directory source;
  ASSERT_FALSE(source.path().empty());
  test_support::write_long_group_file(source.path() / "sigdots.txt");
  sigdots_run run(source.path().string(), session().display_name());
  test_support::child_process& program = run.process();
  const auto deadline = std::chrono::steady_clock::now() + end_limit;
  while (!program.has_file_open(run.sample_file()) && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(still_runs(program)) << "ended before the signal: " << output_of(program);
  }
  ASSERT_TRUE(program.send_signal(GetParam().signal_number));
  EXPECT_TRUE(ends_with(program, GetParam().exit_code, GetParam().report, 1s));
}

INSTANTIATE_TEST_SUITE_P(signals, e2e_request_during_a_long_load,
                         ::testing::ValuesIn(safe_point_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

// Promptly, and so without spinning or hanging on the lost connection.
constexpr auto display_loss_end_limit = 2s;
constexpr auto capture_interval = 1ms;
// Time for the plot to be complete and the key wait to begin.
constexpr auto settle_time = 300ms;

// True once the window shows any pixel of the grid: the presentation passes
// are copying the picture to the server.
bool picture_shows(const x_session& session, Window window) {
  const auto deadline = std::chrono::steady_clock::now() + picture_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto seen = capture(session, window)) {
      for (int y = 0; y < seen->height(); ++y) {
        for (int x = 0; x < seen->width(); ++x) {
          if (seen->at(x, y) == grid_blue) return true;
        }
      }
    }
    std::this_thread::sleep_for(capture_interval);
  }
  return false;
}

struct display_loss_moment {
  const char* name;
  const char* fixture_case;
  // Once the picture shows; otherwise once it is complete and the program
  // waits.
  bool as_picture_shows;
};

void PrintTo(const display_loss_moment& moment, std::ostream* out) { *out << moment.name; }

// As the picture first shows, the presentation thread writes it to the
// server, the whole of it several times over for the window's first events;
// once it is complete, the program only waits and reads its events.
const display_loss_moment display_loss_moments[] = {
    {"as_the_picture_first_shows", full_table_case, true},
    {"during_the_wait", typical_case, false},
};

class e2e_display_loss : public e2e_test,
                         public ::testing::WithParamInterface<display_loss_moment> {};

// The window is gone for the user, as after a close request, so the program
// ends as it does then: exit code 0 and no text, neither a message of the
// X library's own nor an end in the middle of the program.
TEST_P(e2e_display_loss, the_x_server_going_away_ends_the_run_like_a_close_request) {
  // A desktop of its own, since this one does not survive the test.
  x_session doomed(desktop_screen);
  ASSERT_TRUE(doomed.ready()) << doomed.failure();
  sigdots_run run(GetParam().fixture_case, doomed.display_name());
  test_support::child_process& program = run.process();
  const auto deadline = std::chrono::steady_clock::now() + window_limit;
  std::optional<Window> window;
  while (!window && still_runs(program) && std::chrono::steady_clock::now() < deadline) {
    window = find_window(doomed, window_title_text);
    if (window && !is_viewable(doomed, *window)) window.reset();
  }
  ASSERT_TRUE(window) << "no window; program "
                      << (program.has_ended() ? describe(program.end()) : "still running")
                      << ", standard error " << quoted(program.standard_error());
  if (GetParam().as_picture_shows) {
    ASSERT_TRUE(picture_shows(doomed, *window));
  } else {
    ASSERT_TRUE(still_runs(program, settle_time));
  }

  doomed.end_server();
  ASSERT_TRUE(program.wait_for_end(display_loss_end_limit))
      << "still running " << display_loss_end_limit.count() << " s after the X server went away";
  EXPECT_TRUE(ends_with(program, 0, ""));
}

INSTANTIATE_TEST_SUITE_P(moments, e2e_display_loss, ::testing::ValuesIn(display_loss_moments),
                         [](const auto& info) { return std::string(info.param.name); });

struct opening_loss_moment {
  const char* name;
  // The request before which the server goes away; nothing: the first.
  std::optional<std::uint8_t> cut_opcode;
  int exit_code;
  const char* report;
};

void PrintTo(const opening_loss_moment& moment, std::ostream* out) { *out << moment.name; }

constexpr const char* open_failure_report =
    "\nAborting due to runtime error 1 (illegal function call) at line 16 of sigdots()\n\n";

// The connection's set-up is answered, and the server goes away at the
// first request after it, or as the window is created: the open fails as it
// does without a display, rather than the program hanging, crashing or
// ending with the X library's message. The window is shown once the open
// has its answer, and a loss from then on ends the run like a close request.
const opening_loss_moment opening_loss_moments[] = {
    {"as_the_connection_opens", std::nullopt, 1, open_failure_report},
    {"as_the_window_is_created", create_window_request, 1, open_failure_report},
    {"as_the_window_is_shown", map_window_request, 0, ""},
};

class e2e_display_loss_while_opening : public e2e_test,
                                       public ::testing::WithParamInterface<opening_loss_moment> {};

TEST_P(e2e_display_loss_while_opening, ends_with_the_exit_code_and_report_of_its_moment) {
  x_connection_cutter cutter(session().display_name(), GetParam().cut_opcode);
  ASSERT_TRUE(cutter.ready());
  sigdots_run run(typical_case, cutter.display_name());
  EXPECT_TRUE(ends_with(run.process(), GetParam().exit_code, GetParam().report));
  EXPECT_TRUE(cutter.has_cut());
}

INSTANTIATE_TEST_SUITE_P(moments, e2e_display_loss_while_opening,
                         ::testing::ValuesIn(opening_loss_moments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots::e2e
