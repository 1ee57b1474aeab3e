// The program on a Wayland compositor that offers no seat (weston on its
// headless backend), with no X server to fall back to. SDL's video start
// cannot take such a compositor, so the program refuses it as a window that
// cannot be opened.

#include <gtest/gtest.h>

#include <fstream>

#include "run_checks.hpp"
#include "sigdots_run.hpp"
#include "wayland_compositor.hpp"

namespace sigdots::e2e {
namespace {

// A shell and an input method that start no clients of weston's own, which
// would outlive a weston stopped soon after its start.
constexpr const char* compositor_config =
    "[core]\n"
    "shell=kiosk-shell.so\n"
    "[input-method]\n"
    "path=\n";

TEST(e2e_wayland_without_a_seat, the_window_fails_to_open_at_line_16) {
  wayland_compositor weston;
  const std::filesystem::path config = weston.runtime_directory() / "weston.ini";
  std::ofstream(config) << compositor_config;
  if (!weston.start("weston", {"--backend=headless-backend.so", "--socket=wayland-headless",
                               "--config=" + config.string()})) {
    GTEST_SKIP() << "weston cannot be started here: " << weston.failure();
  }
  sigdots_run run(typical_case, weston.access());
  EXPECT_TRUE(ends_with(run.process(), 1,
                        "\nAborting due to runtime error 1 (illegal function call) at line 16 of "
                        "sigdots()\n\n"));
  // A compositor that had gone would give the same report.
  EXPECT_TRUE(still_running_after(weston.process(), 0ms)) << "weston ended while the program ran";
}

}  // namespace
}  // namespace sigdots::e2e
