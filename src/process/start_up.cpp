#include "process/start_up.hpp"

#include <xmmintrin.h>

#include <cstdint>

#include "process/end_steps.hpp"
#include "process/error_context.hpp"
#include "process/fault_signals.hpp"
#include "process/program_end.hpp"
#include "process/standard_error.hpp"

namespace sigdots {
namespace {

// Both units' control registers are set in full, the same way on every
// platform of the program (the C libraries' own calls differ, and none sets
// the x87 precision): nearest with ties to even, every exception masked (a
// division by zero gives an infinity, 0/0 a NaN, nothing traps). The
// reader's exact decimal path relies on the SSE unit's nearest rounding
// (number_conversion.hpp), and this is the one place that sets it.
//
// The x87 unit evaluates the long double intermediates: precision control
// 11 (64-bit significand, bits 8 and 9), rounding control 00 (bits 10 and
// 11), the six exception masks (bits 0 to 5).
constexpr std::uint16_t x87_control_word = 0x037f;
// The SSE unit runs float and double arithmetic: the six exception masks
// (bits 7 to 12), rounding control 00 (bits 13 and 14), no flush to zero
// (bit 15) nor denormals as zero (bit 6), no exception flag raised.
constexpr unsigned int sse_control_status = 0x1f80;

void set_floating_point_environment() {
  _mm_setcsr(sse_control_status);
  const std::uint16_t control_word = x87_control_word;
  asm volatile("fldcw %0" : : "m"(control_word));
}

}  // namespace

void start_up() {
  reset_error_context();
  reset_pending_report();
  save_standard_error();
  set_floating_point_environment();
  // First of all, so that it runs last (end_steps.hpp).
  register_end_step(write_pending_report);
  install_fault_handlers();
}

}  // namespace sigdots
