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

#include "picture.hpp"
#include "sigdots_run.hpp"
#include "x_session.hpp"

namespace sigdots::e2e {

using namespace std::chrono_literals;

// The program's file name is sigdots, so that is its window's title.
inline constexpr const char* window_title_text = "sigdots";

// fixtures/typical: 0,0,0,0 / 1,0,0,100 / 2,0,0,-100 / 3,0,0,0.
inline constexpr const char* typical_case = "typical";
inline constexpr std::array<pixel_position, 4> typical_dots{
    {{0, 240}, {160, 140}, {320, 340}, {480, 240}}};

// Long enough for a loaded machine running suites side by side.
inline constexpr auto window_limit = 10s;
inline constexpr auto picture_limit = 5s;
inline constexpr auto end_limit = 5s;
inline constexpr auto focus_limit = 3s;
// A key that does not count must leave the program waiting this long.
inline constexpr auto still_waiting_time = 500ms;

// Bytes with line breaks, quotes and other control bytes written as escapes.
std::string quoted(const std::string& bytes);

class e2e_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static const x_session& session() { return *session_; }

  static std::unique_ptr<sigdots_run> start(const std::optional<std::string>& fixture_case);

  // The program's window, once it is on the screen.
  static ::testing::AssertionResult wait_for_window(test_support::child_process& program,
                                                    Window& window);
  // The program's window as soon as it exists, shown or not: the open has
  // its answer at about that moment, and the drawing begins.
  static ::testing::AssertionResult wait_for_window_created(test_support::child_process& program,
                                                            Window& window);

  // The window's client area, once it shows `expected`.
  static ::testing::AssertionResult wait_for_picture(Window window, const rgb_image& expected);

  // The typical plot, complete in its window and with the keyboard focus: the
  // program is waiting for a key.
  static ::testing::AssertionResult start_waiting_plot(std::unique_ptr<sigdots_run>& run,
                                                       Window& window);

  static ::testing::AssertionResult still_running_after(test_support::child_process& program,
                                                        std::chrono::milliseconds time);

  // The program ends with `exit_code`, exactly `error_text` on standard error
  // and nothing on standard output.
  static ::testing::AssertionResult ends_with(test_support::child_process& program, int exit_code,
                                              const std::string& error_text,
                                              std::chrono::milliseconds limit = end_limit);

 private:
  static std::unique_ptr<x_session> session_;
};

}  // namespace sigdots::e2e
