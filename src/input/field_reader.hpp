#pragma once

// Cuts the text of one open file into fields. A field ends at a comma, a line
// end, a blank or tab after its characters, the end of the text, or after
// its 67th character; blanks and tabs around it are skipped together with
// one comma or line end that follows. The one character read too far at the
// end of a field waits in the push-back slot and begins the next one.
//
// Most fields are short decimal numbers, which are converted where they lie
// in the text buffer; any other field goes through the rules one character
// at a time, its plain runs taken a word at a time.

#include <bit>
#include <cstdint>
#include <string_view>

#include "app/error_context.hpp"
#include "input/digit_runs.hpp"
#include "input/number_conversion.hpp"
#include "input/text_source.hpp"

namespace sigdots {

// The position of the sign bit in a single-precision value.
inline constexpr int float_sign_bit = 31;

// The decimals that the reader converts where they lie: fifteen digits at
// most stay below 2^53, where the conversion is exact, and so does a power
// of ten up to 10^22 (largest_exact_power_of_ten).
inline constexpr int in_place_digits = 15;
inline constexpr int in_place_exponent_digits = 3;
static_assert([] {
  std::uint64_t beyond_the_digits = 1;
  for (int i = 0; i < in_place_digits; ++i) beyond_the_digits *= 10;
  return beyond_the_digits <= largest_exact_integer;
}());

// The furthest that the in-place conversion loads from a field's start,
// which is the stop byte at the latest: sixteen classified characters, or
// the digits of an exponent among them as one word.
static_assert(text_source::read_ahead_bytes >= classified_bytes + word_bytes);

class field_reader {
 public:
  // As text_source::open; the push-back slot starts empty.
  error_number open(std::string_view path);
  void close() { source_.close(); }

  // The value of the next field: field_value of the field that read_field
  // would collect. Inlined, like read number around it, into the load loop,
  // which then keeps the conversion's registers for all four numbers of a
  // group, rather than each call saving and restoring them.
  [[gnu::always_inline]] float read_value() {
    float value = 0;
    if (!slot_full_ && read_decimal_in_place(value)) return value;
    return field_value(read_field());
  }

  // Collects the next field by the rules; an empty field at the end of the
  // text. The field stays valid until the next call.
  const collected_field& read_field();

  // True when no character is left to read: nothing waits in the push-back
  // slot and the text is exhausted. Consumes nothing.
  bool at_end() { return !slot_full_ && source_.exhausted(); }

 private:
  // The commonest number without collecting it: a minus or none, digits,
  // then a point and more digits or none, fifteen digits in all at most
  // (sixteen without point or exponent), then an exponent (e, E, d or D, a
  // sign or none, one to three digits) or none, sixteen characters at most,
  // ended by a comma, an LF or a CR LF pair, which it takes with it.
  // Converted where it lies in the buffer, it gives field_value's value of
  // the field; for anything else it returns false and consumes nothing.
  bool read_decimal_in_place(float& value);

  text_source source_;
  collected_field field_;
  // The push-back slot. A flag rather than a marker value keeps every
  // member zero at start, like the text source.
  bool slot_full_ = false;
  unsigned char slot_ = 0;
};

// The digits of a number with a point or an exponent, whose `length`
// characters at `start` are classified as `characters`, times the power of
// ten; false when they are no such number or out of the exact range.
[[gnu::always_inline]] inline bool read_exact_decimal(const unsigned char* start, int length,
                                                      bool negative,
                                                      const number_characters& characters,
                                                      double& magnitude) {
  const unsigned field = low_bits(length);
  const unsigned points = characters.points & field;
  const unsigned letters = characters.exponent_letters & field;
  const int mantissa_end = letters == 0 ? length : std::countr_zero(letters);
  // Every character of the mantissa after the minus is a digit or the one
  // point.
  const unsigned mantissa = low_bits(mantissa_end) & ~unsigned{negative};
  if (((characters.digits | points) & mantissa) != mantissa || (points & (points - 1)) != 0) {
    return false;
  }
  const int point = points == 0 ? mantissa_end : std::countr_zero(points);
  const int integer_digits = point - int{negative};
  const int fraction_digits = points == 0 ? 0 : mantissa_end - point - 1;
  const int digit_count = integer_digits + fraction_digits;
  // A point or an exponent with no digit before it is no number.
  if (digit_count == 0 || digit_count > in_place_digits) return false;
  int scale = -fraction_digits;
  if (letters != 0) {
    int exponent_start = mantissa_end + 1;
    const bool negative_exponent = start[exponent_start] == '-';
    if (negative_exponent || start[exponent_start] == '+') ++exponent_start;
    // An exponent letter without digits is no part of the number, and a
    // point or a second letter after it ends it; the rules take those.
    const int exponent_digits = length - exponent_start;
    const unsigned exponent = field & ~low_bits(exponent_start);
    if (exponent_digits == 0 || exponent_digits > in_place_exponent_digits ||
        (characters.digits & exponent) != exponent) {
      return false;
    }
    const auto exponent_value =
        static_cast<int>(short_digit_run_value(start + exponent_start, exponent_digits));
    scale += negative_exponent ? -exponent_value : exponent_value;
    if (scale < -largest_exact_power_of_ten || scale > largest_exact_power_of_ten) return false;
  }
  const unsigned char* const integer_start = start + int{negative};
  // cppcheck takes the array for one entry shorter than it is.
  // cppcheck-suppress containerOutOfBounds
  const std::uint64_t digits = digit_run_value(integer_start, integer_digits) *
                                   integer_powers_of_ten[static_cast<unsigned>(fraction_digits)] +
                               digit_run_value(integer_start + integer_digits + 1, fraction_digits);
  magnitude = exact_decimal(digits, scale);
  return true;
}

// Inlined whatever the compiler's measure of its size: it runs for most
// fields, and a call would cost a good part of its time.
[[gnu::always_inline]] inline bool field_reader::read_decimal_in_place(float& value) {
  // Where the field ends comes from the flags of the buffer, not from its
  // characters, so that the next field's reading need not wait for this
  // one's: the work on each field's characters then overlaps with the
  // next. A field that reaches the stop byte after the buffered text is
  // left to the rules, which read on into the next piece of the text.
  const unsigned char* const start = source_.unread();
  const int length = source_.bytes_before_field_end();
  if (length > classified_bytes) return false;
  int ending_bytes = 1;
  if (start[length] != ',' && start[length] != line_feed) {
    if (start[length] != carriage_return || start[length + 1] != line_feed) return false;
    ending_bytes = 2;
  }
  // One digit: the commonest field of all, as the two unused numbers of a
  // group are mostly 0.
  const unsigned first_digit = start[0] - unsigned{'0'};
  if (length == 1 && first_digit < 10) {
    value = static_cast<float>(first_digit);
    source_.skip(1 + ending_bytes);
    return true;
  }
  const number_characters characters = classify_number_characters(start);
  // Before an empty field's end stands no minus.
  const bool negative = start[0] == '-';
  if ((characters.digits & low_bits(length)) == (low_bits(length) & ~unsigned{negative})) {
    // An integer, 0 when it has no digit. Sixteen digits stay far below
    // 2^63, and the integer converts exactly as the rules convert it in 32
    // or 64 bits. The minus applies to the integer, so -0 is 0.
    const auto integer =
        static_cast<std::int64_t>(digit_run_value(start + int{negative}, length - int{negative}));
    value = static_cast<float>(negative ? -integer : integer);
  } else {
    double magnitude = 0;
    if (!read_exact_decimal(start, length, negative, characters, magnitude)) return false;
    // Rounding to nearest is symmetric, so the minus may follow the
    // rounding; as a flip of the sign bit it costs no branch on the sign,
    // which is as likely to be one as the other.
    value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(magnitude)) ^
                                 (static_cast<std::uint32_t>(negative) << float_sign_bit));
  }
  source_.skip(length + ending_bytes);
  return true;
}

}  // namespace sigdots
