#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "float_bits.hpp"
#include "input/field_reader.hpp"
#include "input/number_conversion.hpp"
#include "reference_fields.hpp"
#include "reference_value.hpp"
#include "scratch_directory.hpp"

namespace sigdots {
namespace {

std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out += c;
    } else {
      out += "\\x" + std::string(1, "0123456789ABCDEF"[byte / 16]) + "0123456789ABCDEF"[byte % 16];
    }
  }
  return out;
}

// Reads `bytes` as a file with the reader and with the rules, field by
// field and then a few reads past the end; both must report the end at the
// same moments, and `check(reader, expected, index)` compares each field.
template <class check_field>
void walk_with_rules(const std::string& bytes, check_field check) {
  write_file("walked.txt", bytes);
  field_reader reader;
  ASSERT_EQ(reader.open("walked.txt"), no_error);
  reference_fields reference(bytes);
  constexpr int reads_past_the_end = 2;
  int past_the_end = 0;
  for (int index = 0; past_the_end <= reads_past_the_end; ++index) {
    const bool expected_end = reference.at_end();
    ASSERT_EQ(reader.at_end(), expected_end) << "before field " << index;
    if (expected_end) ++past_the_end;
    check(reader, reference.read_field(), index);
    if (testing::Test::HasFatalFailure()) break;
  }
  reader.close();
}

// The fields that the reader cuts against those of the rules.
void expect_same_fields(const std::string& bytes) {
  walk_with_rules(
      bytes, [](field_reader& reader, const reference_fields::field& expected, int index) {
        const collected_field& field = reader.read_field();
        const std::string_view text(field.text.data(), static_cast<std::size_t>(field.count));
        ASSERT_EQ(printable(text), printable(expected.text)) << "field " << index;
        ASSERT_EQ(field.text[static_cast<std::size_t>(field.count)], '\0') << "field " << index;
        ASSERT_EQ(field.floating_mark, expected.floating_mark) << "field " << index;
      });
}

// Texts made mostly of characters the rules give a meaning to, weighted towards
// numbers so that short plain fields, long runs and the limit all occur.
std::string random_text(std::mt19937& random, std::size_t size) {
  static constexpr std::string_view pieces[] = {"0",         "7",
                                                "12",        "345",
                                                "-6",        "+8",
                                                ".",         "e",
                                                "E",         "d",
                                                "D",         ",",
                                                ",",         ", ",
                                                " ",         "\t",
                                                "\n",        "\r\n",
                                                "\r",        "\r\r\n",
                                                "\"",        "&",
                                                "&H",        "x",
                                                "\xFF",      std::string_view("\0", 1),
                                                "123456789", "1111111111111111111111111111111111"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::string text;
  while (text.size() < size) text += pieces[piece(random)];
  return text;
}

class field_reader_against_rules : public testing::Test {
 private:
  scratch_directory directory_;
};

struct random_texts {
  unsigned seed;
  std::size_t shortest;
  std::size_t longest;
  int rounds;
};

// A failing text up to this long is shown whole; a longer one by its round.
constexpr std::size_t shown_text_limit = 200;

// Runs `check` on `texts.rounds` texts that `make` draws, stopping at the
// first fatal failure.
template <class make_text, class check_text>
void check_random_texts(const random_texts& texts, make_text make, check_text check) {
  std::mt19937 random(texts.seed);
  std::uniform_int_distribution<std::size_t> size(texts.shortest, texts.longest);
  for (int round = 0; round < texts.rounds; ++round) {
    const std::string text = make(random, size(random));
    SCOPED_TRACE(texts.longest <= shown_text_limit ? printable(text) : std::to_string(round));
    check(text);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(field_reader_against_rules, cuts_the_same_fields_from_short_texts) {
  check_random_texts({7, 0, 120, 3000}, random_text, expect_same_fields);
}

// Long texts cross several buffer refills at every kind of position.
TEST_F(field_reader_against_rules, cuts_the_same_fields_across_buffer_refills) {
  check_random_texts({11, 8192, 40000, 40}, random_text, expect_same_fields);
}

// The value of every field as the program reads it, against the plain
// conversion of the field that the rules cut: the common decimals are
// converted where they lie in the buffer, every other field is collected
// first, and on any text both must agree bit for bit with the rules and
// report the end at the same moments.
void expect_same_values(const std::string& bytes) {
  walk_with_rules(bytes,
                  [](field_reader& reader, const reference_fields::field& expected, int index) {
                    const float expected_value = reference_value(expected);
                    const float value = reader.read_value();
                    ASSERT_TRUE(same_value(value, expected_value))
                        << "field " << index << " \"" << printable(expected.text) << "\": got "
                        << describe(value) << ", expected " << describe(expected_value);
                  });
}

// Numbers around the limits of the in-place conversion (a minus, fifteen
// digits around a point, an exponent of up to three digits within 10^±22),
// each with an ending that it may or may not take, and now and then a
// character that makes it another kind of field.
std::string random_numbers(std::mt19937& random, std::size_t size) {
  static constexpr std::string_view endings[] = {",", ",",  "\n",  "\n",     "\r\n", "\r",
                                                 " ", ", ", "\t,", "\r\r\n", ""};
  static constexpr std::string_view intruders[] = {
      "e", "E2", "d", "x", "\"", "&H",   "+",
      "-", ".",  " ", "/", ":",  "\xFF", std::string_view("\0", 1)};
  static constexpr std::string_view exponent_letters[] = {"e", "E", "d", "D"};
  static constexpr std::string_view signs[] = {"", "-", "+"};
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> digit_count(0, 10);
  std::uniform_int_distribution<int> exponent_digits(0, 4);
  std::uniform_int_distribution<std::size_t> exponent_letter(0, std::size(exponent_letters) - 1);
  std::uniform_int_distribution<std::size_t> sign(0, std::size(signs) - 1);
  std::uniform_int_distribution<int> digit('0', '9');
  std::uniform_int_distribution<int> one_in_ten(0, 9);
  std::uniform_int_distribution<std::size_t> ending(0, std::size(endings) - 1);
  std::uniform_int_distribution<std::size_t> intruder(0, std::size(intruders) - 1);
  std::string text;
  while (text.size() < size) {
    if (coin(random) != 0) text += '-';
    for (int i = digit_count(random); i > 0; --i) text += static_cast<char>(digit(random));
    if (coin(random) != 0) {
      text += '.';
      for (int i = digit_count(random); i > 0; --i) text += static_cast<char>(digit(random));
    }
    if (coin(random) != 0) {
      text += exponent_letters[exponent_letter(random)];
      text += signs[sign(random)];
      for (int i = exponent_digits(random); i > 0; --i) text += static_cast<char>(digit(random));
    }
    if (one_in_ten(random) == 0) text += intruders[intruder(random)];
    text += endings[ending(random)];
  }
  return text;
}

TEST_F(field_reader_against_rules, converts_numbers_in_place_as_the_rules_do) {
  check_random_texts({17, 0, 200, 2000}, random_numbers, expect_same_values);
}

// Near the end of the buffer the rules take over, and a number may lie
// across a refill.
TEST_F(field_reader_against_rules, converts_numbers_in_place_across_buffer_refills) {
  check_random_texts({19, 8192, 40000, 40}, random_numbers, expect_same_values);
}

// A number that ends the text in the last piece read: the buffer beyond it
// still holds numbers of the piece before, which must not join it.
TEST_F(field_reader_against_rules, a_number_that_ends_the_text_ends_there) {
  for (const std::string_view pattern : {"99,", "9\n", "\n9", "99\r\n"}) {
    std::string earlier_piece;
    while (earlier_piece.size() < text_buffer_bytes) earlier_piece += pattern;
    earlier_piece.resize(text_buffer_bytes);
    earlier_piece.back() = ',';
    for (const std::string_view last :
         {"1", "12", "-3", "123", "-1.5", "1234567", "12345678", "2.5\r", "7\r", "-.25",
          "1.2345678", "12345678.1234567\r", "-12345678.1234567\r", "123456789012345\r",
          "1234567.12345678e-005\r", "-1234567.12345678e-005\r"}) {
      SCOPED_TRACE(printable(std::string(pattern) + " then " + std::string(last)));
      expect_same_values(earlier_piece + std::string(last));
      if (HasFatalFailure()) return;
    }
  }
}

// The character read one too far after a blank or a lone CR goes back to
// the text: when it is the first byte of a fill or the last of one, it must
// still begin the next field, in both the fields and the values. A lone CR
// that is the last byte of a fill is itself read too far when the field
// before it ended on a CR, and the fill after it starts with no LF; the
// fill after that one covers the whole buffer.
TEST_F(field_reader_against_rules, a_character_read_too_far_at_a_fill_edge_begins_the_next_field) {
  for (const std::string_view ending : {" ", "\t ", "\r", " \r", "\r\r"}) {
    for (const std::size_t before_edge : {std::size_t{0}, std::size_t{1}}) {
      for (const std::string_view next : {"2,", "\"3\",", "&H1F,", "-4.5\n", "\r\n"}) {
        std::string text;
        while (text.size() < text_buffer_bytes) text += "1,";
        text.resize(text_buffer_bytes - ending.size() - before_edge - 1);
        text += "5";
        text += ending;
        text += std::string(before_edge, '6');
        text += next;
        // A whole fill more, which overwrites all of the buffer.
        while (text.size() < 3 * text_buffer_bytes) text += "7,";
        SCOPED_TRACE(printable(std::string(ending) + "|" + std::string(next)) + " " +
                     std::to_string(before_edge));
        expect_same_fields(text);
        expect_same_values(text);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The in-place conversion finds a number's digits sixteen characters at a
// time: numbers whose digits, point, exponent or ending fall on either side
// of the sixteenth character, with every ending it takes; and a point after
// the exponent letter, which belongs to no number of that form.
TEST_F(field_reader_against_rules, numbers_at_the_edge_of_sixteen_characters_read_as_the_rules_do) {
  const auto digits = [](int count) {
    std::string run;
    for (int i = 0; i < count; ++i) run += static_cast<char>('1' + i % 9);
    return run;
  };
  constexpr int no_point = -1;
  std::string text;
  for (const std::string_view sign : {"", "-"}) {
    for (int integer_digits = 0; integer_digits <= 17; ++integer_digits) {
      for (const int fraction_digits :
           {no_point, 0, 1, 7, 15 - integer_digits, 16 - integer_digits}) {
        if (fraction_digits < no_point) continue;
        for (const std::string_view exponent :
             {"", "e5", "E-12", "d+07", "D123", "e1234", "e", "e.5", "e2.5", "E-1."}) {
          for (const std::string_view ending : {",", "\n", "\r\n", "x,"}) {
            text += sign;
            text += digits(integer_digits);
            if (fraction_digits != no_point) text += "." + digits(fraction_digits);
            text += exponent;
            text += ending;
          }
        }
      }
    }
  }
  expect_same_values(text);
}

// The scan for digits runs to the end of the buffered text, whatever the
// limit of the in-place conversion, and stops there.
TEST_F(field_reader_against_rules, a_digit_run_longer_than_the_buffer_reads_as_the_rules_cut_it) {
  for (const std::size_t length :
       {text_buffer_bytes - std::size_t{1}, std::size_t{text_buffer_bytes},
        3 * std::size_t{text_buffer_bytes} + 5}) {
    SCOPED_TRACE(length);
    expect_same_values(std::string(length, '7') + ",1.5\n-" + std::string(length, '3') + "\r\n");
    if (HasFatalFailure()) return;
  }
}

// The values of any other text: whatever the in-place conversion refuses
// ends up with the rules, unchanged.
TEST_F(field_reader_against_rules, reads_the_same_values_from_any_text) {
  check_random_texts({23, 0, 20000, 60}, random_text, expect_same_values);
}

TEST_F(field_reader_against_rules, cuts_the_same_fields_around_a_text_end_byte) {
  const auto with_text_end_byte = [](std::mt19937& random, std::size_t size) {
    std::string text = random_text(random, size);
    text.insert(text.size() / 2, "\x1A");
    return text;
  };
  check_random_texts({13, 0, 9000, 40}, with_text_end_byte, expect_same_fields);
}

}  // namespace
}  // namespace sigdots
