/*
 * Checks two effects of start_up: it resets the floating-point environment, and a descriptor for
 * reports keeps working while standard error is muted. The first test spoils the settings
 * beforehand, so the values checked must come from start_up.
 */
#include <fenv.h>
#include <fpu_control.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "process/standard_error.hpp"
#include "process/start_up.hpp"

namespace sigdots {
namespace {

constexpr fpu_control_t precision_bits = _FPU_EXTENDED;
// Both bits of the rounding field are set in this value, so it doubles as the mask for the field;
// _FPU_EXTENDED does the same for precision.
constexpr fpu_control_t rounding_bits = _FPU_RC_ZERO;
// A set bit masks its exception, so all six set means no traps.
constexpr fpu_control_t exception_mask_bits =
    _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM | _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;

TEST(start_up, sets_nearest_extended_precision_and_no_traps) {
  std::fesetround(FE_UPWARD);
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  fpu_control_t double_precision = _FPU_DOUBLE | _FPU_RC_UP | exception_mask_bits;
  _FPU_SETCW(double_precision);

  start_up();

  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(fegetexcept(), 0);
  fpu_control_t control_word = 0;
  _FPU_GETCW(control_word);
  EXPECT_EQ(control_word & (precision_bits | rounding_bits | exception_mask_bits),
            _FPU_EXTENDED | _FPU_RC_NEAREST | exception_mask_bits);

  // A 64-bit significand keeps 2^-63 next to 1.
  volatile long double one = 1.0L;
  volatile long double smallest_step = 0x1p-63L;
  // With the 53-bit precision set above, the sum would round back to 1.
  EXPECT_NE(one + smallest_step, one);
  volatile float zero = 0.0f;
  EXPECT_TRUE(std::isinf(1.0f / zero));
  EXPECT_TRUE(std::isnan(zero / zero));
}

void write_through_a_descriptor_taken_before_a_mute() {
  start_up();
  const int descriptor = report_descriptor();
  {
    const standard_error_muted muted;
    // Written while the mute is active; the text must still arrive.
    [[maybe_unused]] const ssize_t written = ::write(descriptor, "report\n", 7);
  }
  std::_Exit(0);
}

// A report that took its descriptor just before standard error was muted
// on another thread still reaches the real standard error.
TEST(start_up, reports_reach_standard_error_through_a_later_mute) {
  EXPECT_EXIT(write_through_a_descriptor_taken_before_a_mute(), ::testing::ExitedWithCode(0),
              ::testing::Eq("report\n"));
}

}  // namespace
}  // namespace sigdots
