/*
 * Checks the order in which registered end steps run: newest first, each once. The steps append a
 * letter to a shared string, so its text is the order.
 */
#include <gtest/gtest.h>

#include <string>

#include "process/end_steps.hpp"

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

}  // namespace
}  // namespace sigdots
