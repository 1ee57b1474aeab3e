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

#include <algorithm>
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

// The furthest that the in-place conversion loads from a number's start:
// the digits of an exponent, whose letter and sign may follow sixteen
// classified characters, as one word.
static_assert(text_source::read_ahead_bytes >= classified_bytes + 2 + word_bytes);

// Setting it folds an upper case letter onto its lower case.
inline constexpr unsigned char lower_case_bit = 0x20;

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
  // then a point and more digits or none, fifteen digits in all at most,
  // then an exponent (e, E, d or D, a sign or none, one to three digits)
  // or none, ended by a comma, an LF or a CR LF pair, which it takes with
  // it. Converted where it lies in the buffer, it gives field_value's value
  // of the field; for anything else it returns false and consumes nothing.
  bool read_decimal_in_place(float& value);

  text_source source_;
  collected_field field_;
  // The push-back slot. A flag rather than a marker value keeps every
  // member zero at start, like the text source.
  bool slot_full_ = false;
  unsigned char slot_ = 0;
};

// Inlined whatever the compiler's measure of its size: it runs for most
// fields, and a call would cost a good part of its time.
[[gnu::always_inline]] inline bool field_reader::read_decimal_in_place(float& value) {
  // Every look stops at the stop byte after the buffered text at the
  // latest, and a number that reaches it is left to the rules, which read
  // on into the next piece of the text.
  const unsigned char* const start = source_.unread();
  // One digit and a comma or an LF: the commonest field of all, as the two
  // unused numbers of a group are mostly 0. Taken without a scan, its end
  // is known ahead, and the next field's reading need not wait for it.
  const unsigned first_digit = start[0] - unsigned{'0'};
  if (first_digit < 10 && (start[1] == ',' || start[1] == line_feed)) {
    value = static_cast<float>(first_digit);
    source_.skip(2);
    return true;
  }
  // The number's digits are found sixteen characters at once, so that
  // where a run ends takes no branch per character, whose guess would fail
  // on numbers of varying length. A run that fills all sixteen goes on past
  // what was looked at: the character after it, taken for no digit, is
  // then neither a point nor an exponent letter nor an ending, so the rules
  // take such a number.
  const unsigned digit_flags = flag_digits(start);
  const bool negative = start[0] == '-';
  const int integer_start = negative ? 1 : 0;
  const int integer_digits = run_length(digit_flags, integer_start);
  int end = integer_start + integer_digits;
  const bool point = start[end] == '.';
  int fraction_digits = 0;
  if (point) {
    fraction_digits = run_length(digit_flags, end + 1);
    end += 1 + fraction_digits;
  }
  const int digit_count = integer_digits + fraction_digits;
  if (digit_count > in_place_digits) return false;
  int scale = -fraction_digits;
  const bool exponent =
      (start[end] | lower_case_bit) == 'e' || (start[end] | lower_case_bit) == 'd';
  if (exponent) {
    ++end;
    const bool negative_exponent = start[end] == '-';
    if (start[end] == '-' || start[end] == '+') ++end;
    const int exponent_digits = std::min(run_length(digit_flags, end), in_place_exponent_digits);
    // An exponent letter without digits is no part of the number; the
    // rules take it, as they take a longer exponent, whose next digit is
    // no ending.
    if (exponent_digits == 0) return false;
    const auto exponent_value =
        static_cast<int>(short_digit_run_value(start + end, exponent_digits));
    end += exponent_digits;
    scale += negative_exponent ? -exponent_value : exponent_value;
    if (scale < -largest_exact_power_of_ten || scale > largest_exact_power_of_ten) return false;
  }
  // A point or an exponent with no digit before it is no number; without
  // either, the field reads as an integer, 0 when it has no digit.
  if ((point || exponent) && digit_count == 0) return false;
  int ending_bytes = 0;
  if (start[end] == ',' || start[end] == line_feed) {
    ending_bytes = 1;
  } else if (start[end] == carriage_return && start[end + 1] == line_feed) {
    ending_bytes = 2;
  } else {
    return false;
  }
  std::uint64_t digits = digit_run_value(start + integer_start, integer_digits);
  if (point) {
    // cppcheck takes the array for one entry shorter than it is.
    // cppcheck-suppress containerOutOfBounds
    digits = digits * integer_powers_of_ten[static_cast<unsigned>(fraction_digits)] +
             digit_run_value(start + integer_start + integer_digits + 1, fraction_digits);
  }
  if (point || exponent) {
    // Rounding to nearest is symmetric, so the minus may follow the
    // rounding; as a flip of the sign bit it costs no branch on the sign,
    // which is as likely to be one as the other.
    const float magnitude = static_cast<float>(exact_decimal(digits, scale));
    value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^
                                 (static_cast<std::uint32_t>(negative) << float_sign_bit));
  } else {
    // The integer conversion, with 32 or 64 bits alike for fifteen digits.
    // The minus applies to the integer, so -0 is 0.
    const auto integer = static_cast<std::int64_t>(digits);
    value = static_cast<float>(negative ? -integer : integer);
  }
  source_.skip(end + ending_bytes);
  return true;
}

}  // namespace sigdots
