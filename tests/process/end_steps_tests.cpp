#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "process/end_steps.hpp"
#include "process/start_up.hpp"

namespace sigdots {
namespace {

std::string steps_run;

void step_a() { steps_run += 'a'; }
void step_b() { steps_run += 'b'; }
void step_c() { steps_run += 'c'; }

// Like a step that ends the program: it enters the end sequence again.
void step_that_ends_again() {
  steps_run += 'E';
  run_end_steps();
}

TEST(end_steps, run_newest_first_and_only_once) {
  steps_run.clear();
  register_end_step(step_a);
  register_end_step(step_b);
  register_end_step(step_c);
  run_end_steps();
  EXPECT_EQ(steps_run, "cba");
  run_end_steps();
  EXPECT_EQ(steps_run, "cba");
}

// Each step must leave the list before it is called; otherwise step_that_ends_again would call
// itself without end.
TEST(end_steps, reentering_goes_on_with_the_older_steps) {
  steps_run.clear();
  register_end_step(step_a);
  register_end_step(step_b);
  register_end_step(step_that_ends_again);
  register_end_step(step_c);
  run_end_steps();
  EXPECT_EQ(steps_run, "cEba");
}

// The reader registers its step at every open, the plot window at every
// successful open: each must still run once, in its first place.
TEST(end_steps, a_step_registered_again_keeps_its_first_place) {
  steps_run.clear();
  register_end_step(step_a);
  register_end_step(step_b);
  register_end_step(step_a);
  run_end_steps();
  EXPECT_EQ(steps_run, "ba");
}

template <std::size_t>
void numbered_step() {}

template <std::size_t... numbers>
constexpr std::array<end_step, sizeof...(numbers)> numbered_steps(
    std::index_sequence<numbers...> /*numbers*/) {
  return {numbered_step<numbers>...};
}

// Start-up's step and then as many more as there is room for in all: the
// last of them finds none.
void register_one_step_too_many() {
  start_up();
  for (const end_step step : numbered_steps(std::make_index_sequence<end_step_capacity>())) {
    register_end_step(step);
  }
  std::_Exit(0);
}

// A step dropped in silence would leave open what it closes.
TEST(end_steps, a_step_beyond_the_room_ends_the_program_as_an_abort) {
  // A new process, whose list holds nothing but what it registers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      register_one_step_too_many(), testing::ExitedWithCode(14),
      testing::Eq("\nAborting due to runtime error 14 (\"abnormal termination\" signal)\n\n"));
}

}  // namespace
}  // namespace sigdots
