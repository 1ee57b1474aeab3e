#include <gtest/gtest.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "process/standard_error.hpp"
#include "process/start_up.hpp"

namespace sigdots {
namespace {

// The two units' control registers, read and written as the processor has
// them, whatever the C library offers for them.
std::uint16_t x87_control_word() {
  std::uint16_t control_word = 0;
  asm volatile("fnstcw %0" : "=m"(control_word));
  return control_word;
}

void set_x87_control_word(std::uint16_t control_word) {
  asm volatile("fldcw %0" : : "m"(control_word));
}

// x87: precision control (bits 8, 9), rounding control (10, 11), the six
// exception masks (0 to 5).
constexpr std::uint16_t x87_precision_bits = 0x0300;
constexpr std::uint16_t x87_rounding_bits = 0x0c00;
constexpr std::uint16_t x87_exception_masks = 0x003f;
constexpr std::uint16_t x87_double_precision = 0x0200;
constexpr std::uint16_t x87_round_up = 0x0800;
constexpr std::uint16_t x87_zero_divide_and_invalid_masks = 0x0005;
// SSE: the six exception masks (bits 7 to 12), rounding control (13, 14),
// flush to zero (15).
constexpr unsigned int sse_exception_masks = 0x1f80;
constexpr unsigned int sse_rounding_bits = 0x6000;
constexpr unsigned int sse_flush_to_zero = 0x8000;
constexpr unsigned int sse_round_up = 0x4000;
constexpr unsigned int sse_zero_divide_and_invalid_masks = 0x0280;

TEST(start_up, sets_nearest_extended_precision_and_no_traps) {
  // Everything start-up sets, set otherwise first: double precision,
  // rounding upwards, traps on a division by zero and an invalid operation.
  set_x87_control_word(
      static_cast<std::uint16_t>(x87_double_precision | x87_round_up |
                                 (x87_exception_masks & ~x87_zero_divide_and_invalid_masks)));
  _mm_setcsr((sse_exception_masks & ~sse_zero_divide_and_invalid_masks) | sse_round_up |
             sse_flush_to_zero);

  start_up();

  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(x87_control_word() & (x87_precision_bits | x87_rounding_bits | x87_exception_masks),
            x87_precision_bits | x87_exception_masks);
  EXPECT_EQ(_mm_getcsr() & (sse_exception_masks | sse_rounding_bits | sse_flush_to_zero),
            sse_exception_masks);

  // A 64-bit significand keeps 2^-63 next to 1.
  volatile long double one = 1.0L;
  volatile long double smallest_step = 0x1p-63L;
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
