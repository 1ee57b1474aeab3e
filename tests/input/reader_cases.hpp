/*
 * Pairs small input texts with the groups of four floats expected from them, sorted into lists by
 * the rule each text exercises. Each list sits in a function-local static, built on the first call
 * and handed out by const reference, so later calls and the pointers from the combined list refer
 * to the same objects. Expected groups are written out in full: where the text runs out in the
 * middle of a group, the remaining places hold 0.
 */
#pragma once

// The reader's table of cases: a file's bytes and the groups that the load
// loop reads from them. The reader's tests read them group by group; the
// load in pieces reads the same files in pieces of many sizes
// (tests/app/piece_load_tests.cpp).

#include <array>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace sigdots::reader_cases {

using namespace std::string_literals;

using group = std::array<float, 4>;

inline constexpr float infinity = std::numeric_limits<float>::infinity();
// A comparison with == never matches this value, not even against itself, so expectations that
// hold it need a check made for NaN.
inline constexpr float quiet_nan = std::numeric_limits<float>::quiet_NaN();

struct reader_case {
  std::string name;
  std::string bytes;
  // In reading order; empty when the text ends before a first group begins.
  std::vector<group> groups;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// reader_case. It prints the name in place of the bytes, which may be long or unprintable.
inline void PrintTo(const reader_case& c, std::ostream* out) { *out << c.name; }

// Parentheses matter here: braces would make a two-character string of the codes 67 and '1'.
inline const std::string sixty_seven_ones(67, '1');
// Kept apart from the text after it because a hex escape takes in all hex digits that follow:
// "\x1A9" would be one escape, not this byte and a 9.
inline const std::string text_end = "\x1A";
inline const std::string byte_order_mark = "\xEF\xBB\xBF";
inline constexpr group example_group = {3.0f, 1.5f, -2.0f, 7.25f};
inline constexpr group zeros = {};

// Line ends separate fields just as commas do, so an empty line is one empty field: in CR LF CR LF
// it reads as 0 and shifts the next line to 0, 5, 6, 7, leaving 8 to open another group.
inline const std::vector<reader_case>& line_ends_cases() {
  static const std::vector<reader_case> cases = {
      reader_case{"crlf", "3, 1.5, -2, 7.25\r\n", {example_group}},
      reader_case{"lf", "3, 1.5, -2, 7.25\n", {example_group}},
      reader_case{"none", "3, 1.5, -2, 7.25", {example_group}},
      reader_case{"lone_cr", "3,1,2,5\r4,1,2,6\r", {{3, 1, 2, 5}, {4, 1, 2, 6}}},
      reader_case{"lone_cr_between_lines", "3,1,2,5\r4,1,2,6", {{3, 1, 2, 5}, {4, 1, 2, 6}}},
      reader_case{"cr_cr_lf_is_one_line_end", "1,2,3,4\r\r\n5,6,7,8", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      reader_case{"cr_lf_cr_lf_is_an_empty_line",
                  "1,2,3,4\r\n\r\n5,6,7,8",
                  {{1, 2, 3, 4}, {0, 5, 6, 7}, {8, 0, 0, 0}}},
      reader_case{"four_lines", "3\n1.5\r\n-2\r7.25\n", {example_group}}};
  return cases;
}

// Any text left after a fourth field starts another group, even a lone line end. Blanks directly
// after the fourth field go with it, and so does the line end behind them, which is why those
// cases expect no group of zeros.
inline const std::vector<reader_case>& extra_groups_cases() {
  static const std::vector<reader_case> cases = {
      reader_case{"empty_file", "", {}},
      reader_case{"empty_line_after", "3, 1.5, -2, 7.25\r\n\r\n", {example_group, zeros}},
      reader_case{"blank_line_after", "3,1.5,-2,7.25\n \t \n", {example_group, zeros}},
      reader_case{"blanks_after_last_line", "3,1.5,-2,7.25\n  ", {example_group, zeros}},
      reader_case{"trailing_comma", "3,1.5,-2,7.25,\n", {example_group, zeros}},
      reader_case{"blanks_before_line_end", "3,1.5,-2,7.25  \t\r\n", {example_group}},
      reader_case{"blanks_at_end_of_text", "3,1.5,-2,7.25 \t ", {example_group}},
      reader_case{"comma_before_line_end", "3,1,\n2,7\n", {{3, 1, 0, 2}, {7, 0, 0, 0}}},
      reader_case{"ends_mid_group", "3,1", {{3, 1, 0, 0}}},
      reader_case{"lone_blank_line", " \n", {zeros}}};
  return cases;
}

// A number is read up to the first character that does not fit, so 5x gives 5 and x5 gives 0.
inline const std::vector<reader_case>& separators_cases() {
  static const std::vector<reader_case> cases = {
      reader_case{"blanks", "3 1.5 -2 7.25\n", {example_group}},
      reader_case{"tabs_and_blanks", "\t3\t 1.5  -2 \t7.25\n", {example_group}},
      reader_case{"blanks_around_commas", " 3 , 1.5 ,-2,  7.25 \n", {example_group}},
      reader_case{"digit_group_comma", "1,000,2,3", {{1, 0, 2, 3}}},
      reader_case{"empty_fields", "1,,2,3\n,,,", {{1, 0, 2, 3}, zeros}},
      reader_case{"no_numbers", "abc,5x,x5,\n", {{0, 5, 0, 0}}},
      reader_case{"byte_order_mark", byte_order_mark + "3,1,2,5", {{0, 1, 2, 5}}},
      reader_case{"control_and_high_bytes", "\x01"s + "5,6\xFF,\x7F,\v8.", {{0, 6, 0, 8}}}};
  return cases;
}

// Nothing from the 0x1A byte on is read, but the digits before it still count, as 56 shows. The
// zero byte needs the s suffix, since a plain literal would end there.
inline const std::vector<reader_case>& text_end_byte_cases() {
  static const std::vector<reader_case> cases = {
      reader_case{"after_line", "3,1,2,5\r\n" + text_end + "9,9,9,9\n", {{3, 1, 2, 5}}},
      reader_case{"inside_number", "3,1,2,56" + text_end + "7,8", {{3, 1, 2, 56}}},
      reader_case{"first_byte", text_end + "1,2,3,4", {}},
      reader_case{"after_cr", "1,2,3,4\r" + text_end, {{1, 2, 3, 4}}},
      reader_case{"zero_byte_is_text", "1,2,3,4\n\0"s, {{1, 2, 3, 4}, zeros}}};
  return cases;
}

// A quote opens quoted text only at the start of a field: "1,5" stays one field and reads as 1,
// while 12"34 stops at the quote and reads as 12.
inline const std::vector<reader_case>& quotes_cases() {
  static const std::vector<reader_case> cases = {
      reader_case{"quoted_parts_join", "\"12\"34,\"1,5\",12\"34,\" 7 \"", {{1234, 1, 12, 7}}},
      reader_case{"line_end_closes_quote", "\"1,2\n3,4,5", {{1, 3, 4, 5}}},
      reader_case{"quote_after_blanks", "1, \"2 3\" ,4,5", {{1, 2, 4, 5}}},
      reader_case{"empty_quotes", "\"\",\"\"\"7\",8,9", {{0, 7, 8, 9}}}};
  return cases;
}

// A field takes at most 67 characters: of seventy ones the first 67 overflow a float to infinity
// and the last three read as 111. A separator straight after the 67th adds no empty field.
inline const std::vector<reader_case>& field_limit_cases() {
  static const std::vector<reader_case> cases = {
      reader_case{"seventy_digits", std::string(70, '1') + "\n", {{infinity, 111, 0, 0}}},
      reader_case{"sixty_seven_then_comma", sixty_seven_ones + ",2,3,4", {{infinity, 2, 3, 4}}},
      reader_case{"sixty_seven_then_blanks", sixty_seven_ones + "  5,6,7", {{infinity, 5, 6, 7}}},
      reader_case{"sixty_seven_then_crlf", sixty_seven_ones + "\r\n1,2,3", {{infinity, 1, 2, 3}}},
      reader_case{"sixty_seven_then_point", sixty_seven_ones + ".5,1,1", {{infinity, 0.5f, 1, 1}}},
      // The closing quote is the 68th character and opens the next field.
      reader_case{
          "sixty_seven_quoted", "\"" + sixty_seven_ones + "\",2,3,4", {{infinity, 0, 0, 0}}}};
  return cases;
}

// Some values expect rounding to double first and to single after. 1152921573326323713 is 2^60 +
// 2^36 + 1; double drops the 1, and the tie left over goes to the even 2^60, where rounding once
// would go up.
inline const std::vector<reader_case>& number_forms_cases() {
  static const std::vector<reader_case> cases = {
      reader_case{"d_exponents", "1d3,1.5D2,&HE5,&hd", {{1000, 150, 229, 13}}},
      reader_case{"ampersand_forms", "&H1F,&b101,&O17,&X12", {{31, 5, 15, 0}}},
      reader_case{"ampersand_widths",
                  "&HFFFFFFF,&HFFFFFFFF,&HFFFFFFFFFFFFFFFF,9999999999999999999",
                  {{268435456.0f, 4294967296.0f, -1, 1e19f}}},
      reader_case{"points", "1.0000000596046447753906250001,0.1,.5,5.", {{1, 0.1f, 0.5f, 5}}},
      reader_case{"integers",
                  "16777217,999999999,123456789012,1152921573326323713",
                  {{16777216.0f, 1000000000.0f, 123456790528.0f, 1152921504606846976.0f}}},
      // Converted where they lie in the buffer, as most fields are.
      reader_case{"ties_between_singles",
                  "877710.78125,-877710.78125,87771078125e-5,922343.40625\n"
                  "877710.84375,8388609.5,1048576.0625,791747.28125\n",
                  {{877710.75f, -877710.75f, 877710.75f, 922343.375f},
                   {877710.875f, 8388610.0f, 1048576.0f, 791747.25f}}},
      reader_case{"words_and_base_16",
                  "INF.,-nan.,0x1.8,0x00000000000000001F\nINF,1d,0x1F,1e400",
                  {{infinity, -quiet_nan, 1.5f, 31}, {0, 1, 0, infinity}}}};
  return cases;
}

// Long enough to cross several buffer refills, with every kind of line end,
// so numbers, CR LF pairs and put-back characters fall across them.
inline reader_case many_lines() {
  constexpr std::array<const char*, 4> line_ends = {"\r\n", "\r", "\n", " \t\r\n"};
  reader_case c{"many_lines", "", {}};
  for (int k = 0; k < 3000; ++k) {
    // For k = 8 this gives "8,0 1,-8.25" and CR LF, expected as 8, 0, 1, -8.25.
    c.bytes += std::to_string(k) + ",0 " + std::to_string(k % 7) + ",-" + std::to_string(k) +
               ".25" + line_ends[static_cast<std::size_t>(k) % line_ends.size()];
    // Exact in single precision, since k stays below 3000 and a quarter adds only two bits.
    c.groups.push_back(
        {static_cast<float>(k), 0, static_cast<float>(k % 7), -(static_cast<float>(k) + 0.25f)});
  }
  return c;
}

inline const std::vector<reader_case>& buffer_refills_cases() {
  static const std::vector<reader_case> cases = {many_lines()};
  return cases;
}

// Every list above, for a test that goes through them all.
inline std::vector<const std::vector<reader_case>*> every_case_list() {
  // A new list has to be added here by hand, or tests that go through them all pass it by.
  return {&line_ends_cases(),     &extra_groups_cases(),  &separators_cases(),
          &text_end_byte_cases(), &quotes_cases(),        &field_limit_cases(),
          &number_forms_cases(),  &buffer_refills_cases()};
}

}  // namespace sigdots::reader_cases
