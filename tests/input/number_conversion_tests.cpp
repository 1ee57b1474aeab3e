/*
 * Checks how the text of a collected field becomes a single-precision number, first against tables
 * of fixed results and then against strtod on random texts. Every text takes the same path:
 * field_of packs it into a collected_field, collected_value converts it, and same_value compares
 * the bits, so the sign of a zero and the last place both count. No field reader runs here, so
 * each row states the floating mark itself; the mark, the length and a leading ampersand together
 * decide which conversion applies. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "float_bits.hpp"
#include "input/number_conversion.hpp"

namespace sigdots {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// Unary minus flips its sign, and same_value compares the signs of two NaNs, so nan and -NaN count
// as different results.
constexpr float quiet_nan = std::numeric_limits<float>::quiet_NaN();

// Builds a field directly, without reading it from a buffer. The text must fit in the array of the
// field, because nothing here checks its size.
collected_field field_of(std::string_view text, bool floating_mark) {
  collected_field field;
  // copy writes no terminating zero, so count alone tells where the text ends.
  text.copy(field.text.data(), text.size());
  field.count = static_cast<int>(text.size());
  field.floating_mark = floating_mark;
  return field;
}

// One row of the tables. The text is a std::string because some rows build theirs at run time,
// such as 67 ones in a row.
struct conversion_case {
  std::string text;
  // Set by hand and not derived from the text, so a row can pair any text with either mark: INF
  // without it is read as an integer and gives 0.
  bool floating_mark;
  // The sign matters even for zero: a row expecting -0.0f fails on 0.0f.
  float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// conversion_case. Without it a failing row would be shown as the raw bytes of the object.
void PrintTo(const conversion_case& c, std::ostream* out) {
  *out << '"' << c.text << "\" floating " << c.floating_mark;
}

class number_conversion : public testing::TestWithParam<conversion_case> {};

TEST_P(number_conversion, gives_the_expected_single) {
  const conversion_case& c = GetParam();
  const float value = collected_value(field_of(c.text, c.floating_mark));
  // EXPECT_EQ would not do here: it takes -0 as equal to 0 and a NaN as unequal to itself.
  EXPECT_TRUE(same_value(value, c.expected))
      << "got " << describe(value) << ", expected " << describe(c.expected);
}

// An integer has no negative zero, so "-0" gives +0. Digits are read until the first character
// that is not one, and a text that starts with none gives 0. The large values show the rounding to
// single: 16777217 is 2^24 + 1, halfway between two singles, and goes to the even 16777216.
INSTANTIATE_TEST_SUITE_P(
    integer_forms, number_conversion,
    testing::Values(conversion_case{"", false, 0.0f}, conversion_case{"-2", false, -2.0f},
                    conversion_case{"+5", false, 5.0f}, conversion_case{"-0", false, 0.0f},
                    conversion_case{"abc", false, 0.0f}, conversion_case{"5x", false, 5.0f},
                    conversion_case{"x5", false, 0.0f}, conversion_case{"--5", false, 0.0f},
                    conversion_case{"1,5", false, 1.0f},
                    // Blanks that quotes kept in the field; only the decimal form skips tabs.
                    conversion_case{"  7", false, 7.0f}, conversion_case{"\t7", false, 7.0f},
                    conversion_case{" &H10", false, 16.0f}, conversion_case{"\t&H10", false, 0.0f},
                    // No base-16 prefix, point or separator without the floating mark.
                    conversion_case{"0x1F", false, 0.0f}, conversion_case{"1 000", false, 1.0f},
                    conversion_case{"16777217", false, 16777216.0f},
                    conversion_case{"999999999", false, 1000000000.0f},
                    conversion_case{"1234567890", false, 1234567936.0f},
                    conversion_case{"123456789012", false, 123456790528.0f},
                    conversion_case{"999999999999999999", false, 999999984306749440.0f},
                    conversion_case{"-999999999999999999", false, -999999984306749440.0f}));

// Digits stop at the first one the base lacks: "&o19" reads 1, and "&9" reads nothing because a
// bare ampersand means base 8. The width decides the sign: "&HFFFFFFFF" has 10 characters, so it
// is 4294967295 in 64 bits and not -1 in 32. Seventeen base-16 digits overflow 64 bits and wrap,
// which leaves 1 of "&H10000000000000001".
INSTANTIATE_TEST_SUITE_P(
    ampersand_forms, number_conversion,
    testing::Values(conversion_case{"&H1F", false, 31.0f}, conversion_case{"&h1f", false, 31.0f},
                    conversion_case{"&HE5", false, 229.0f}, conversion_case{"&b101", false, 5.0f},
                    conversion_case{"&B1012", false, 5.0f}, conversion_case{"&O17", false, 15.0f},
                    conversion_case{"&o19", false, 1.0f}, conversion_case{"&17", false, 15.0f},
                    conversion_case{"&X12", false, 0.0f}, conversion_case{"&9", false, 0.0f},
                    conversion_case{"&", false, 0.0f}, conversion_case{"&H", false, 0.0f},
                    conversion_case{"&H-1", false, 0.0f},
                    // 9 characters take 32 bits, 10 to 18 take 64, and a leading
                    // ampersand keeps 64 bits beyond 18.
                    conversion_case{"&HFFFFFFF", false, 268435456.0f},
                    conversion_case{"&HFFFFFFFF", false, 4294967296.0f},
                    conversion_case{"&HFFFFFFFFFFFFFFFF", false, -1.0f},
                    conversion_case{"&H8000000000000000", false, -9223372036854775808.0f},
                    conversion_case{"&H10000000000000001", false, 1.0f},
                    conversion_case{"&1777777777777777777777", false, -1.0f},
                    conversion_case{"&B11111111111111111111111111111111", false, 4294967296.0f}));

// The longest prefix that forms a number counts, so "1e+" is 1 and "1.5.3" is 1.5. A minus sign
// survives only when a number follows: "-0." is -0, but "-." holds no digit and gives +0.
INSTANTIATE_TEST_SUITE_P(
    floating_forms, number_conversion,
    testing::Values(conversion_case{"7.25", true, 7.25f}, conversion_case{".5", true, 0.5f},
                    conversion_case{"5.", true, 5.0f}, conversion_case{"1e3", true, 1000.0f},
                    conversion_case{"2.5E-1", true, 0.25f}, conversion_case{"1.5E2", true, 150.0f},
                    conversion_case{"0.1", true, 0.1f}, conversion_case{"1.5.3", true, 1.5f},
                    conversion_case{"1e", true, 1.0f}, conversion_case{"1e+", true, 1.0f},
                    conversion_case{"+1.5", true, 1.5f}, conversion_case{" -1.5", true, -1.5f},
                    conversion_case{"\v\f2.", true, 2.0f}, conversion_case{"-0.", true, -0.0f},
                    conversion_case{"abc.", true, 0.0f}, conversion_case{".", true, 0.0f},
                    conversion_case{"-.", true, 0.0f}, conversion_case{"+-1.", true, 0.0f},
                    conversion_case{"- 1.", true, 0.0f}, conversion_case{"e5", true, 0.0f},
                    // 19 or more characters without a point are too long for 64 bits.
                    conversion_case{"9999999999999999999", false, 1e19f},
                    conversion_case{std::string(67, '1'), false, infinity}));

// Both roundings count: text to the nearest double, then to the nearest
// single, each with ties to even.
INSTANTIATE_TEST_SUITE_P(
    double_rounding, number_conversion,
    testing::Values(conversion_case{"1152921573326323713", false, 1152921504606846976.0f},
                    conversion_case{"1.0000000596046447753906250001", true, 1.0f},
                    conversion_case{"1.0000000596046449", true, 1.00000012f},
                    // Around 2^53 and 10^22, the limits of exactly held doubles.
                    conversion_case{"9007199254740993.", true, 9007199254740992.0f},
                    conversion_case{"9007199254740993e-16", true, 0.9007199254740993f},
                    conversion_case{"8.589973e9", true, 8589973000.0f},
                    conversion_case{"1e22", true, 1e22f}, conversion_case{"1e23", true, 1e23f},
                    conversion_case{"3e-23", true, 3e-23f}));

// Decimals exactly halfway between two singles, held exactly by a double:
// the tie goes to the even neighbour. Multiplying by the reciprocal of the
// power of ten in place of dividing by it lands just above the tie in the
// first four.
INSTANTIATE_TEST_SUITE_P(ties_between_singles, number_conversion,
                         testing::Values(conversion_case{"877710.78125", true, 877710.75f},
                                         conversion_case{"-877710.78125", true, -877710.75f},
                                         conversion_case{"87771078125e-5", true, 877710.75f},
                                         conversion_case{"922343.40625", true, 922343.375f},
                                         conversion_case{"877710.84375", true, 877710.875f},
                                         conversion_case{"8388609.5", true, 8388610.0f},
                                         conversion_case{"1048576.0625", true, 1048576.0f},
                                         conversion_case{"16777219", false, 16777220.0f}));

// Words and the 0x prefix are read only by the floating conversion, reached by the mark or by more
// than 18 characters. In "0x1e" the e is a digit, giving 30, and not an exponent. "-0x." still
// reads the 0 before the x, hence -0. The last two rows are ties: 1 + 2^-24 goes down to 1, and 1
// + 3 * 2^-24 goes up to 1 + 2^-22, each time to the even neighbour.
INSTANTIATE_TEST_SUITE_P(
    words_and_base_16, number_conversion,
    testing::Values(
        conversion_case{"INF.", true, infinity}, conversion_case{"-inf.", true, -infinity},
        conversion_case{"Infinity.", true, infinity}, conversion_case{"INFINITE", true, infinity},
        conversion_case{"nan.", true, quiet_nan}, conversion_case{"-NaN.", true, -quiet_nan},
        conversion_case{"nannannannannannann", false, quiet_nan},
        conversion_case{"INF", false, 0.0f}, conversion_case{"0x1.8", true, 1.5f},
        conversion_case{"0X1.P4", true, 16.0f}, conversion_case{"0x1e", true, 30.0f},
        conversion_case{"-0x.8", true, -0.5f}, conversion_case{"0x1.p", true, 1.0f},
        conversion_case{"0x00000000000000001F", false, 31.0f}, conversion_case{"0x.", true, 0.0f},
        conversion_case{"-0x.", true, -0.0f}, conversion_case{"0xg.", true, 0.0f},
        conversion_case{"0x-1.", true, 0.0f}, conversion_case{"0xinf.", true, 0.0f},
        conversion_case{"0x1.000001p0", true, 1.0f},
        conversion_case{"0x1.000003p0", true, 1.00000024f}));

// Range is lost at two stages: 1e39 fits a double and overflows only as a single, while 1e400
// already overflows the double. Downwards, 1e-40 is still a subnormal single, and 1e-50 becomes
// zero. A negative number that underflows keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    out_of_range, number_conversion,
    testing::Values(
        conversion_case{"1e39", true, infinity}, conversion_case{"-1e39", true, -infinity},
        conversion_case{"1e400", true, infinity}, conversion_case{"-1e400", true, -infinity},
        conversion_case{"0x1p2000", true, infinity},
        conversion_case{"1e-40", true, static_cast<float>(1e-40)},
        conversion_case{"1e-50", true, 0.0f}, conversion_case{"1e-400", true, 0.0f},
        conversion_case{"-1e-400", true, -0.0f}, conversion_case{"0x1p-2000", true, 0.0f},
        conversion_case{"4.9406564584124654e-324", true, 0.0f},
        // Exponents too long for a machine integer.
        conversion_case{"1e4294967296", true, infinity},
        conversion_case{"1e-4294967296", true, 0.0f},
        conversion_case{"1.5e00000000000000000002", true, 150.0f}));

// The floating conversion must agree with the C library's strtod in the C
// locale on every prefix: white space, signs, points, exponents, words and
// base-16 forms in random mixtures.
TEST(number_conversion_of_floating_fields, matches_strtod_on_random_texts) {
  // Digits are repeated so that they make up more than half of the draws; otherwise few texts
  // would hold a number of any length.
  constexpr std::string_view alphabet =
      "0123456789012345678901234567890123456789...eEeE++--xXpP aAfFiInNtTyY\t";
  // The fixed seed repeats the same texts on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> length(1, field_limit);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> exponent(-360, 360);
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    // Every fourth round may fill the whole field; the others stay within 24 characters. The
    // remainder plus one keeps the size at 1 or more: a drawn 30 gives 7 in a short round and 31
    // in a long one.
    const std::size_t size = length(random) % (round % 4 == 0 ? field_limit : 24) + 1;
    while (text.size() < size) text += alphabet[letter(random)];
    // Exponents up to 360 either way pass both ends of the range of a double, so overflow and
    // underflow come up too, unless the random part ends the number earlier.
    if (round % 8 == 1) text = "1." + text.substr(0, 40) + "e" + std::to_string(exponent(random));
    if (round % 8 == 2) text = "0x" + text;
    // Keeps the text within what field_of can hold. The minimum matters, since resize alone would
    // pad a short text with zero bytes.
    text.resize(std::min<std::size_t>(text.size(), field_limit));
    // Goes through double on purpose of the rule of two roundings; strtof rounds once and would
    // differ, giving 1.00000012 and not 1 for 1.0000000596046447753906250001.
    const float expected = static_cast<float>(std::strtod(text.c_str(), nullptr));
    const float value = collected_value(field_of(text, true));
    // An assertion, so the test ends at the first mismatch and does not report thousands.
    ASSERT_TRUE(same_value(value, expected))
        << '"' << text << "\" got " << describe(value) << ", expected " << describe(expected);
  }
}

// Plain decimals of every length and scale, around the largest integers and
// powers of ten that a double holds exactly.
TEST(number_conversion_of_floating_fields, matches_strtod_on_random_decimals) {
  std::mt19937 random(42);
  // Up to 22 digits, more than a double can hold exactly in general, so both exact and rounded
  // inputs occur.
  std::uniform_int_distribution<int> digit_count(1, 22);
  // Draws character codes as int, since the distribution is not defined for char; the cast below
  // turns them back.
  std::uniform_int_distribution<int> digit('0', '9');
  // Together with up to 22 digits after the point, this also reaches values too large or too small
  // for a single.
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int round = 0; round < 100000; ++round) {
    std::string text = coin(random) != 0 ? "-" : "";
    const int digits = digit_count(random);
    std::uniform_int_distribution<int> point(0, digits);
    // Equal to digits means no point at all, because the loop ends before reaching it: with 3
    // digits, 0 puts the point first and 3 leaves a whole number.
    const int point_at = point(random);
    for (int i = 0; i < digits; ++i) {
      if (i == point_at) text += '.';
      text += static_cast<char>(digit(random));
    }
    if (coin(random) != 0) text += "e" + std::to_string(exponent(random));
    const float expected = static_cast<float>(std::strtod(text.c_str(), nullptr));
    // The mark is set even when the text has neither point nor exponent, so whole numbers also
    // take the floating conversion, as strtod does.
    const float value = collected_value(field_of(text, true));
    ASSERT_TRUE(same_value(value, expected))
        << '"' << text << "\" got " << describe(value) << ", expected " << describe(expected);
  }
}

}  // namespace
}  // namespace sigdots
