#include "process/start_up.hpp"

#include <fenv.h>
#include <fpu_control.h>

#include <cfenv>

#include "process/end_steps.hpp"
#include "process/error_context.hpp"
#include "process/fault_signals.hpp"
#include "process/program_end.hpp"
#include "process/standard_error.hpp"

namespace sigdots {
namespace {

// The x87 unit evaluates the long double intermediates: 64-bit significand,
// nearest with ties to even, every exception masked (a division by zero
// gives an infinity, 0/0 a NaN, nothing traps).
constexpr fpu_control_t x87_control_word = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM |
                                           _FPU_MASK_DM | _FPU_MASK_ZM | _FPU_MASK_OM |
                                           _FPU_MASK_UM | _FPU_MASK_PM;

void set_floating_point_environment() {
  // The rounding mode and the masks for the SSE unit, where float and double
  // arithmetic runs; then the x87 control word in full.
  std::fesetround(FE_TONEAREST);
  fedisableexcept(FE_ALL_EXCEPT);
  fpu_control_t control_word = x87_control_word;
  _FPU_SETCW(control_word);
}

}  // namespace

void start_up() {
  reset_error_context();
  reset_pending_report();
  save_standard_error();
  set_floating_point_environment();
  // First of all, so that it runs last: after the plot window's teardown
  // and the closing of the files.
  register_end_step(write_pending_report);
  install_fault_handlers();
}

}  // namespace sigdots
