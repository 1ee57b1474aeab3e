// The main thread's sleep ends for a wake from another thread, for one given
// before the sleep began, and for an interrupt or a termination request from
// another thread, which the safe point after the sleep then ends the program
// with. Each case runs in a child of its own, which a sleep that nothing
// ends leaves with exit code 98 rather than hanging the test.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "process/fault_signals.hpp"
#include "process/main_thread_wake.hpp"
#include "process/start_up.hpp"
#include "signal_reports.hpp"
#include "standard_error_text.hpp"

namespace sigdots {
namespace {

using namespace std::chrono_literals;
using test_support::safe_point_signals;
using test_support::signal_case;
using test_support::write_standard_error;
using ::testing::Eq;
using ::testing::ExitedWithCode;

constexpr auto wake_delay = 100ms;
constexpr auto give_up_time = 5s;
constexpr int still_asleep_code = 98;

void start_sleeper() {
  start_up();
  if (!open_main_thread_wake()) {
    write_standard_error("no wake\n");
    std::_Exit(97);
  }
  std::thread([] {
    std::this_thread::sleep_for(give_up_time);
    write_standard_error("still asleep\n");
    std::_Exit(still_asleep_code);
  }).detach();
}

[[noreturn]] void sleep_then_exit() {
  sleep_until_woken();
  end_if_signalled();
  write_standard_error("woken\n");
  std::_Exit(0);
}

void woken_by_another_thread() {
  start_sleeper();
  std::thread([] {
    std::this_thread::sleep_for(wake_delay);
    wake_main_thread();
  }).detach();
  sleep_then_exit();
}

void woken_before_the_sleep() {
  start_sleeper();
  wake_main_thread();
  sleep_then_exit();
}

TEST(main_thread_wake, a_wake_during_or_before_the_sleep_ends_it) {
  EXPECT_EXIT(woken_by_another_thread(), ExitedWithCode(0), Eq("woken\n"));
  EXPECT_EXIT(woken_before_the_sleep(), ExitedWithCode(0), Eq("woken\n"));
}

// As the console's control events come on Windows, on a thread of their own.
void request_from_another_thread(int signal_number) {
  start_sleeper();
  std::thread([signal_number] {
    std::this_thread::sleep_for(wake_delay);
    std::raise(signal_number);
  }).detach();
  sleep_then_exit();
}

TEST(main_thread_wake, a_request_ends_the_sleep_and_the_program_at_the_safe_point) {
  for (const signal_case& c : safe_point_signals()) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(request_from_another_thread(c.signal_number), ExitedWithCode(c.exit_code),
                Eq(std::string(c.report)));
  }
}

}  // namespace
}  // namespace sigdots
