// The program on a Wayland compositor that offers no seat (weston on its
// headless backend), where no key could reach its window: with no X server
// to fall back to, it refuses the compositor as a window that cannot be
// opened; beside an X server, as a session with Xwayland has, it takes the
// X server.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "run_checks.hpp"
#include "sigdots_run.hpp"
#include "wayland_compositor.hpp"
#include "x_session.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

constexpr auto poll_interval = 20ms;

// A shell and an input method that start no clients of weston's own, which
// would outlive a weston stopped soon after its start.
constexpr const char* compositor_config =
    "[core]\n"
    "shell=kiosk-shell.so\n"
    "[input-method]\n"
    "path=\n";

class e2e_wayland_without_a_seat : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path config = weston_.runtime_directory() / "weston.ini";
    std::ofstream(config) << compositor_config;
    if (!weston_.start("weston", {"--backend=headless-backend.so", "--socket=wayland-headless",
                                  "--config=" + config.string()})) {
      GTEST_SKIP() << "weston cannot be started here: " << weston_.failure();
    }
  }

  wayland_compositor weston_;
};

TEST_F(e2e_wayland_without_a_seat, the_window_fails_to_open_at_line_16) {
  sigdots_run run(typical_case, weston_.access());
  EXPECT_TRUE(ends_with(run.process(), 1,
                        "\nAborting due to runtime error 1 (illegal function call) at line 16 of "
                        "sigdots()\n\n"));
  // A compositor that had gone would give the same report.
  EXPECT_TRUE(still_running_after(weston_.process(), 0ms)) << "weston ended while the program ran";
}

TEST_F(e2e_wayland_without_a_seat, beside_an_x_server_the_window_opens_there) {
  const x_session x_server(desktop_screen, {}, window_manager_named("none"));
  ASSERT_TRUE(x_server.ready()) << x_server.failure();
  desktop_access both = weston_.access();
  both.environment.push_back("DISPLAY=" + x_server.display_name());
  sigdots_run run(typical_case, both);
  const auto deadline = std::chrono::steady_clock::now() + window_limit;
  std::optional<Window> window;
  while (!(window && is_viewable(x_server, *window)) && !run.process().has_ended() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(poll_interval);
    window = find_window(x_server, window_title_text);
  }
  ASSERT_TRUE(window && is_viewable(x_server, *window))
      << "no window on the X server; program "
      << (run.process().has_ended() ? describe(run.process().end()) : "still running")
      << output_of(run.process());
  EXPECT_TRUE(still_running_after(run.process(), 0ms)) << output_of(run.process());
}

}  // namespace
}  // namespace sigdots::e2e
