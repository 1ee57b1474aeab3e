#pragma once

// The base of every end-to-end suite: one private X desktop per suite, a
// clean desktop (no window left) for every test, and the waits that the
// tests share. Every wait polls until its condition holds or its time limit
// passes, so a passing test takes only as long as the program needs.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture.hpp"
#include "run_checks.hpp"
#include "sigdots_run.hpp"
#include "x_session.hpp"

namespace sigdots::e2e {

class e2e_test : public ::testing::Test {
 protected:
  // A suite that needs another screen than the desktop's, or a server that
  // differs from the usual one, sets its own session up with start_session.
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static void start_session(screen_size size, const std::vector<std::string>& server_arguments = {},
                            const window_manager* manager = chosen_window_manager(),
                            const x_server& server = {});
  void SetUp() override;

  static const x_session& session() { return *session_; }
  // For a test that changes the desktop under the program: its window
  // manager killed or started.
  static x_session& session_to_change() { return *session_; }

  static std::unique_ptr<sigdots_run> start(const std::optional<std::string>& fixture_case);

  // The program's window, once it is on the screen.
  static ::testing::AssertionResult wait_for_window(test_support::child_process& program,
                                                    Window& window);
  // The program's window as soon as it exists, shown or not: the open has
  // its answer at about that moment, and the drawing begins.
  static ::testing::AssertionResult wait_for_window_created(test_support::child_process& program,
                                                            Window& window);

  // The window's client area, once it shows `expected` as the window's
  // visual shows it; or, given `corner`, the part of the client area of the
  // expected picture's size with its top-left pixel there.
  static ::testing::AssertionResult wait_for_picture(
      Window window, const rgb_image& expected,
      const std::optional<pixel_position>& corner = std::nullopt);

  // The typical plot, complete in its window and with the keyboard focus: the
  // program is waiting for a key.
  static ::testing::AssertionResult start_waiting_plot(std::unique_ptr<sigdots_run>& run,
                                                       Window& window);

 private:
  static std::unique_ptr<x_session> session_;
};

}  // namespace sigdots::e2e
