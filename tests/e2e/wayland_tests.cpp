// The program on a Wayland desktop with no X server to fall back to: its
// window floats at 640x480 under a tiling compositor, titled sigdots and
// showing the plot pixel for pixel; keys, the close request and Alt+Enter
// act as on X11, and nothing else wakes the waiting program; a termination
// signal closes the window before the report, and ends the program in time
// even when the compositor has stopped answering.

#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>

#include "run_checks.hpp"
#include "sigdots_run.hpp"
#include "signal_reports.hpp"
#include "temporary_directory.hpp"
#include "wayland_session.hpp"

namespace sigdots::e2e {
namespace {

using test_support::safe_point_signals;
using test_support::signal_case;

constexpr auto clean_desktop_limit = 3s;
constexpr auto switch_limit = 5s;
// Where the compositor stops answering, the program's end still comes
// within this time of the signal.
constexpr auto stalled_end_limit = 1500ms;
// A compositor that has died ends the program within this time.
constexpr auto lost_compositor_end_limit = 1s;
constexpr auto poll_interval = 5ms;
constexpr auto added_seat_retry_interval = 50ms;
// Longer than the program takes to bind the keyboard that it is offered.
constexpr auto added_seat_replug_interval = 500ms;

std::string placement(const wayland_view& view) {
  return "window " + std::to_string(view.width) + "x" + std::to_string(view.height) + " at (" +
         std::to_string(view.x) + "," + std::to_string(view.y) + ")" +
         (view.floating ? ", floating" : ", tiled") + (view.full_screen ? ", full screen" : "");
}

std::string view_titles(const std::optional<std::vector<wayland_view>>& views) {
  if (!views) return "sway does not answer";
  std::string titles;
  for (const wayland_view& view : *views) titles += quoted(view.title) + " ";
  return titles.empty() ? "none" : titles;
}

class e2e_wayland : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<wayland_session>(); }
  static void TearDownTestSuite() { session_.reset(); }

  void SetUp() override {
    if (!session_->compositor_started()) {
      GTEST_SKIP() << "no Wayland compositor can be started here: " << session_->failure();
    }
    ASSERT_TRUE(session_->ready()) << session_->failure();
    const auto deadline = std::chrono::steady_clock::now() + clean_desktop_limit;
    auto views = session_->views();
    while ((!views || !views->empty()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(poll_interval);
      views = session_->views();
    }
    ASSERT_TRUE(views && views->empty())
        << "left over from an earlier test: " << view_titles(views);
  }

  // A test that stopped the compositor leaves it running for the next, and
  // one that killed it leaves a new one.
  void TearDown() override {
    session_->resume_compositor();
    if (session_->compositor_killed()) session_ = std::make_unique<wayland_session>();
  }

  static wayland_session& session() { return *session_; }

  static std::unique_ptr<sigdots_run> start(const std::string& fixture_case) {
    return std::make_unique<sigdots_run>(fixture_case, session_->access());
  }

  // The program's own window, found by its process rather than its title.
  static ::testing::AssertionResult wait_for_view(test_support::child_process& program,
                                                  wayland_view& view) {
    if (program.pid() <= 0) return ::testing::AssertionFailure() << program.start_failure();
    const auto deadline = std::chrono::steady_clock::now() + window_limit;
    std::optional<std::vector<wayland_view>> views;
    while (std::chrono::steady_clock::now() < deadline && still_runs(program)) {
      views = session_->views();
      if (!views) continue;
      const auto own = std::ranges::find(*views, program.pid(), &wayland_view::pid);
      if (own != views->end() && own->width > 0) {
        view = *own;
        return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure()
           << "no window of the program (seen: " << view_titles(views) << "); program "
           << (program.has_ended() ? "ended with " + describe(program.end()) : "still running")
           << output_of(program);
  }

  // Polls the window titled sigdots until `problem` finds nothing wrong with
  // it or the time is up.
  template <typename check>
  static ::testing::AssertionResult eventually(std::chrono::milliseconds limit, check problem) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string last_problem = "no window titled sigdots";
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto view = session_->find_view(window_title_text)) {
        last_problem = problem(*view);
        if (last_problem.empty()) return ::testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(poll_interval);
    }
    return ::testing::AssertionFailure() << last_problem;
  }

  // What is wrong with the output's physical pixels `seen` for `expected`,
  // the picture as the output's physical pixels show it at a whole-number
  // scale. At a fractional one the compositor chooses which physical pixels
  // show a picture pixel, and none may show a colour that is not the
  // picture's.
  static std::string picture_problem(const std::optional<rgb_image>& seen,
                                     const rgb_image& expected) {
    if (!seen) return "the output could not be read";
    if (session_->scale().whole()) return compare_pictures(*seen, expected).description;
    return colours_not_in(*seen, expected);
  }

  // The window is a floating 640x480 one that shows `picture`, each of its
  // pixels a block of the output's scale.
  static ::testing::AssertionResult shows_window(const rgb_image& picture) {
    const rgb_image expected =
        enlarged(picture, std::max(static_cast<int>(session_->scale().value), 1));
    return eventually(picture_limit, [&](const wayland_view& view) -> std::string {
      if (!view.floating || view.full_screen || view.width != plot_width ||
          view.height != plot_height) {
        return placement(view);
      }
      return picture_problem(session_->capture(view.x, view.y, view.width, view.height), expected);
    });
  }

  // The window covers the output, which shows `picture`, each of its pixels
  // a square of 2 x 2 physical pixels, in its middle on black.
  static ::testing::AssertionResult shows_full_screen(const rgb_image& picture) {
    const rgb_image expected =
        centred_on_black(enlarged(picture, output_full_screen_scale), output_width, output_height);
    const output_scale& scale = session_->scale();

    return eventually(switch_limit, [&](const wayland_view& view) -> std::string {
      if (!view.full_screen || view.x != 0 || view.y != 0 || view.width != scale.logical_width() ||
          view.height != scale.logical_height()) {
        return placement(view);
      }
      return picture_problem(session_->capture(0, 0, scale.logical_width(), scale.logical_height()),
                             expected);
    });
  }

  // The typical plot, complete in its window and with the keyboard focus: the
  // program is waiting for a key.
  static ::testing::AssertionResult start_waiting_plot(std::unique_ptr<sigdots_run>& run) {
    run = start(typical_case);
    wayland_view view;
    if (auto shown = wait_for_view(run->process(), view); !shown) return shown;
    if (auto drawn = shows_window(expected_plot(typical_dots)); !drawn) return drawn;
    return eventually(focus_limit, [](const wayland_view& seen) -> std::string {
      return seen.focused ? "" : "the window does not have the keyboard focus";
    });
  }

  // Waits until sway lists no window titled sigdots any more; false when it
  // still does, or does not answer, at the end of `limit`.
  static bool window_gone_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      const auto views = session_->views();
      if (views && std::ranges::none_of(*views, [](const wayland_view& view) {
            return view.title == window_title_text;
          })) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(poll_interval);
    }
  }

 private:
  static std::unique_ptr<wayland_session> session_;
};

std::unique_ptr<wayland_session> e2e_wayland::session_;

const std::vector<std::uint32_t> alt_enter{KEY_LEFTALT, KEY_ENTER};
const std::vector<std::uint32_t> letter_z{KEY_Z};

TEST_F(e2e_wayland, window_floats_at_640x480_titled_sigdots_and_shows_the_plot_pixel_for_pixel) {
  const auto run = start(typical_case);
  wayland_view view;
  ASSERT_TRUE(wait_for_view(run->process(), view));
  EXPECT_EQ(view.title, window_title_text);
  EXPECT_EQ(view.shell, "xdg_shell") << "not a Wayland client";
  EXPECT_TRUE(shows_window(expected_plot(typical_dots)));
  EXPECT_TRUE(still_running_after(run->process(), 0ms));
}

// A copy of the program whose file name is no UTF-8 (a Latin-1 name): the
// compositor is given the title with U+FFFD in place of the stray byte, as
// the protocol takes UTF-8 alone.
TEST_F(e2e_wayland, a_copy_named_in_latin1_is_titled_in_utf8) {
  const test_support::temporary_directory directory;
  const std::filesystem::path program = directory.path() / "sigd\xF6ts";
  std::error_code error;
  ASSERT_TRUE(std::filesystem::copy_file(program_under_test(), program, error)) << error.message();
  desktop_access access = session().access();
  access.program = program;
  sigdots_run run(typical_case, access);
  wayland_view view;
  ASSERT_TRUE(wait_for_view(run.process(), view));
  EXPECT_EQ(view.title, "sigd\xEF\xBF\xBDts");
}

TEST_F(e2e_wayland, holds_the_screen_saver_off_while_it_waits) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  EXPECT_TRUE(eventually(focus_limit, [](const wayland_view& view) -> std::string {
    return view.inhibits_idle ? "" : "sway does not show the window holding off idleness";
  }));
}

struct key_case {
  const char* name;
  std::vector<std::uint32_t> chord;  // Linux key codes
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const key_case& test_case, std::ostream* out) { *out << test_case.name; }

std::string case_name(const ::testing::TestParamInfo<key_case>& info) { return info.param.name; }

// A key with a character and one without.
const key_case counting_keys[] = {
    {"letter", {KEY_A}},
    {"f1", {KEY_F1}},
};

const key_case keys_that_do_not_count[] = {
    {"shift", {KEY_LEFTSHIFT}},
    {"ctrl", {KEY_LEFTCTRL}},
};

class e2e_wayland_counting_key : public e2e_wayland,
                                 public ::testing::WithParamInterface<key_case> {};

TEST_P(e2e_wayland_counting_key, ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  ASSERT_TRUE(session().press_keys(GetParam().chord));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(keys, e2e_wayland_counting_key, ::testing::ValuesIn(counting_keys),
                         case_name);

class e2e_wayland_key_that_does_not_count : public e2e_wayland,
                                            public ::testing::WithParamInterface<key_case> {};

TEST_P(e2e_wayland_key_that_does_not_count, leaves_the_program_waiting_for_a_key) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  ASSERT_TRUE(session().press_keys(GetParam().chord));
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));

  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(keys, e2e_wayland_key_that_does_not_count,
                         ::testing::ValuesIn(keys_that_do_not_count), case_name);

TEST_F(e2e_wayland, a_waiting_program_wakes_for_nothing_until_a_key) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  EXPECT_TRUE(sleeps_without_waking(run->process()));
  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// A key counts as it goes down: one held down ends the program before it
// is let go.
TEST_F(e2e_wayland, a_key_held_down_ends_the_program_before_it_is_let_go) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  ASSERT_TRUE(session().hold_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
  EXPECT_TRUE(session().let_go(letter_z));
}

// A second user at the same desktop, with a keyboard that sway keeps on a
// seat of its own: there before the window, or added while it waits.
TEST_F(e2e_wayland, a_key_on_a_second_seat_ends_the_program_with_exit_code_0) {
  ASSERT_TRUE(session().add_seat("seat1")) << session().failure();
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  ASSERT_TRUE(session().press_keys_on_added_seat(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_wayland, a_key_on_a_seat_added_during_the_wait_ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  ASSERT_TRUE(session().add_seat("seat2")) << session().failure();
  // The program takes keys from the new seat once it has bound it, which may
  // come after the seat's keyboard was plugged in and the seat's focus given,
  // and then only once the focus comes again: the keys go on, and now and
  // then a keyboard plugged in anew, until then.
  const auto start = std::chrono::steady_clock::now();
  auto replugged = start;
  while (still_runs(run->process()) && std::chrono::steady_clock::now() < start + end_limit) {
    ASSERT_TRUE(session().press_keys_on_added_seat(letter_z));
    std::this_thread::sleep_for(added_seat_retry_interval);
    if (std::chrono::steady_clock::now() >= replugged + added_seat_replug_interval &&
        still_runs(run->process())) {
      ASSERT_TRUE(session().replug_added_seat_keyboard()) << session().failure();
      replugged = std::chrono::steady_clock::now();
    }
  }
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_wayland, a_close_request_from_the_compositor_ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  ASSERT_TRUE(session().request_close(window_title_text));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_wayland, alt_enter_switches_to_full_screen_and_back_while_the_program_waits) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  const rgb_image picture = expected_plot(typical_dots);

  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_full_screen(picture)) << "after the first Alt+Enter";
  ASSERT_TRUE(still_running_after(run->process(), 0ms));

  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_window(picture)) << "after the second Alt+Enter";
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));

  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// The compositor's own switch (sway's Mod+f) is the window's: the next
// Alt+Enter goes the other way, both after the compositor's switch into
// full screen and after its switch back.
TEST_F(e2e_wayland, alt_enter_after_the_compositor_s_own_switch_goes_the_other_way) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  const rgb_image picture = expected_plot(typical_dots);
  const int pid = run->process().pid();

  ASSERT_TRUE(session().set_full_screen(pid, true));
  EXPECT_TRUE(shows_full_screen(picture)) << "after the compositor's switch into full screen";
  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_window(picture)) << "after the Alt+Enter that followed it";

  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_full_screen(picture)) << "after the next Alt+Enter";
  ASSERT_TRUE(session().set_full_screen(pid, false));
  EXPECT_TRUE(shows_window(picture)) << "after the compositor's switch back";
  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_full_screen(picture)) << "after the Alt+Enter that followed it";
  ASSERT_TRUE(still_running_after(run->process(), 0ms));

  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

class e2e_wayland_termination_signal : public e2e_wayland,
                                       public ::testing::WithParamInterface<signal_case> {};

// The report cannot get out while the pipe is full, so a program that wrote
// it before closing its window would keep the window up until the pipe is
// read.
TEST_P(e2e_wayland_termination_signal, during_the_wait_closes_the_window_before_the_report) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  test_support::child_process& program = run->process();
  const std::string filler = fill_standard_error_pipe(program.pid());
  ASSERT_FALSE(filler.empty()) << "the program's standard error could not be filled";
  program.send_signal(GetParam().signal_number);

  EXPECT_TRUE(window_gone_within(end_limit))
      << "the window is still there while the report waits to be written";

  EXPECT_TRUE(ends_with_after_filler(program, filler, GetParam().exit_code, GetParam().report));
}

INSTANTIATE_TEST_SUITE_P(signals, e2e_wayland_termination_signal,
                         ::testing::ValuesIn(safe_point_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

// A compositor that dies takes the window along: the program takes the lost
// connection for a close request and ends, as on X11, rather than running
// on without a window.
TEST_F(e2e_wayland, the_compositor_s_death_during_the_wait_ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  ASSERT_TRUE(session().kill_compositor());
  EXPECT_TRUE(ends_with(run->process(), 0, "", lost_compositor_end_limit));
}

// The window cannot be closed while the compositor does not answer; the
// program gives up waiting for that and ends all the same, and the
// compositor drops the window once it goes on.
TEST_F(e2e_wayland, sigterm_while_the_compositor_is_stopped_during_the_wait_ends_in_time) {
  const signal_case& sigterm =
      *std::ranges::find(test_support::every_fault_signal, SIGTERM, &signal_case::signal_number);
  std::unique_ptr<sigdots_run> run;
  ASSERT_TRUE(start_waiting_plot(run));
  test_support::child_process& program = run->process();
  ASSERT_TRUE(session().pause_compositor());
  program.send_signal(SIGTERM);
  EXPECT_TRUE(ends_with(program, sigterm.exit_code, sigterm.report, stalled_end_limit));
  ASSERT_TRUE(session().resume_compositor());
  EXPECT_TRUE(window_gone_within(end_limit)) << "the window outlived the program";
}

}  // namespace
}  // namespace sigdots::e2e
