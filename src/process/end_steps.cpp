#include "process/end_steps.hpp"

#include <array>
#include <cstddef>

namespace sigdots {
namespace {

// Start-up registers the files-and-report step and the plot window its
// teardown; the room to spare costs nothing and nothing is ever allocated.
constexpr std::size_t end_step_capacity = 8;

std::array<end_step, end_step_capacity> registered_steps{};
std::size_t registered_count = 0;

}  // namespace

void register_end_step(end_step step) {
  if (registered_count < end_step_capacity) registered_steps[registered_count++] = step;
}

// A step is taken off the list before it runs. So a step that ends the
// program itself (and so enters this function again) lets the nested call go
// on with the older steps only, and nothing ever runs twice.
void run_end_steps() {
  while (registered_count > 0) {
    const end_step step = registered_steps[--registered_count];
    step();
  }
}

}  // namespace sigdots
