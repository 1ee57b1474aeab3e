#pragma once

namespace sigdots {

// Prepares the process before the main sequence: run-time state reset,
// floating-point environment (nearest, ties to even, 64-bit significand for
// x87 intermediates, no traps), the end step of the failure reports
// registered first, the fault handlers installed.
void start_up();

}  // namespace sigdots
