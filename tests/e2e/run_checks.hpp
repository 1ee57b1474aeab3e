#pragma once

// What the end-to-end suites of every desktop share: the sample file that
// most of their runs show, the time limits of their waits, and the checks of
// how a run of the program goes on and ends.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <string>

#include "child_process.hpp"
#include "picture.hpp"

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

// The program's standard error and standard output so far, for failure
// messages.
std::string output_of(const test_support::child_process& program);

::testing::AssertionResult still_running_after(test_support::child_process& program,
                                               std::chrono::milliseconds time);

// The program ends within `limit` with `exit_code`, exactly `error_text` on
// standard error and nothing on standard output.
::testing::AssertionResult ends_with(test_support::child_process& program, int exit_code,
                                     const std::string& error_text,
                                     std::chrono::milliseconds limit = end_limit);

// A program that waits sleeps until something happens: within `limit`,
// every thread of it sleeps through `quiet_time` without waking once. A
// wake-up is counted where it happens, as a thread's voluntary context
// switches (/proc/PID/task/*/status) go up when it sleeps again, so a loaded
// machine adds none; the desktop's own doings after the window appeared
// may, which the limit leaves room for. A thread that wakes on a timer
// shorter than `quiet_time` never passes.
inline constexpr auto quiet_time = 4s;
::testing::AssertionResult sleeps_without_waking(test_support::child_process& program,
                                                 std::chrono::milliseconds limit = window_limit);

// Fills the pipe behind the program's standard error from this side (the
// test reads it only while it waits on the program), so that the program's
// next write there blocks until the test reads. The bytes written.
std::string fill_standard_error_pipe(pid_t pid);

// As ends_with, for a program whose standard error was filled with `filler`
// first: `error_text` follows the filler.
::testing::AssertionResult ends_with_after_filler(test_support::child_process& program,
                                                  const std::string& filler, int exit_code,
                                                  const std::string& error_text);

}  // namespace sigdots::e2e
