#include "process/end_steps.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace sigdots {
namespace {

std::array<end_step, end_step_capacity> registered_steps{};
std::size_t registered_count = 0;

}  // namespace

void register_end_step(end_step step) {
  const auto registered_end =
      registered_steps.begin() + static_cast<std::ptrdiff_t>(registered_count);
  if (std::find(registered_steps.begin(), registered_end, step) != registered_end) return;
  if (registered_count == end_step_capacity) std::abort();
  registered_steps[registered_count++] = step;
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
