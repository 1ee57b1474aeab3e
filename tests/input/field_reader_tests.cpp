#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "input/field_reader.hpp"
#include "scratch_directory.hpp"

namespace sigdots {
namespace {

// The field rules written out character by character over the whole text
// at once, as plainly as they read. The reader under test takes its
// shortcuts (whole fields and runs from the buffer, refills, the CR LF
// translation across them); on any text both must cut the same fields and
// report the end at the same moments.
class reference_fields {
 public:
  struct field {
    std::string text;
    bool floating_mark = false;
  };

  explicit reference_fields(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      text_ += bytes[i];
    }
  }

  bool at_end() const { return !pushed_back_ && position_ == text_.size(); }

  field read_field() {
    field f;
    bool quoted = false;
    bool ampersand_mark = false;
    int c = next();
    while (is_blank(c)) c = next();
    if (c == end) return f;
    for (;;) {
      if (c == '\n') return f;
      if (c == '\r') {
        take_line_feed_after_cr();
        return f;
      }
      if (!quoted && c == ',') return f;
      if (!quoted && is_blank(c)) {
        finish(c);
        return f;
      }
      if (c == '"' && !quoted && f.text.empty()) {
        quoted = true;
      } else if (c == '"' && quoted) {
        quoted = false;
      } else {
        if (c == '&') ampersand_mark = true;
        if (!ampersand_mark && (c == '.' || c == 'e' || c == 'E')) f.floating_mark = true;
        if (!ampersand_mark && (c == 'd' || c == 'D')) {
          f.floating_mark = true;
          c = c == 'd' ? 'e' : 'E';
        }
        f.text += static_cast<char>(c);
      }
      c = next();
      if (f.text.size() == field_limit || c == end) {
        finish(c);
        return f;
      }
    }
  }

 private:
  static constexpr int end = -1;

  static bool is_blank(int c) { return c == ' ' || c == '\t'; }

  int next() {
    if (pushed_back_) {
      const int c = *pushed_back_;
      pushed_back_.reset();
      return c;
    }
    if (position_ == text_.size()) return end;
    return static_cast<unsigned char>(text_[position_++]);
  }

  void take_line_feed_after_cr() {
    const int c = next();
    if (c != '\n' && c != end) pushed_back_ = c;
  }

  void finish(int c) {
    while (is_blank(c)) c = next();
    if (c == ',' || c == '\n' || c == end) return;
    if (c == '\r') {
      take_line_feed_after_cr();
      return;
    }
    pushed_back_ = c;
  }

  std::string text_;
  std::size_t position_ = 0;
  std::optional<int> pushed_back_;
};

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

// Reads `bytes` as a file with both and compares field by field, then a few
// reads past the end.
void expect_same_fields(const std::string& bytes) {
  write_file("fields.txt", bytes);
  field_reader reader;
  ASSERT_EQ(reader.open("fields.txt"), no_error);
  reference_fields reference(bytes);
  constexpr int reads_past_the_end = 2;
  int past_the_end = 0;
  for (int index = 0; past_the_end <= reads_past_the_end; ++index) {
    const bool expected_end = reference.at_end();
    ASSERT_EQ(reader.at_end(), expected_end) << "before field " << index;
    if (expected_end) ++past_the_end;
    const reference_fields::field expected = reference.read_field();
    const collected_field& field = reader.read_field();
    const std::string_view text(field.text.data(), static_cast<std::size_t>(field.count));
    ASSERT_EQ(printable(text), printable(expected.text)) << "field " << index;
    ASSERT_EQ(field.text[static_cast<std::size_t>(field.count)], '\0') << "field " << index;
    ASSERT_EQ(field.floating_mark, expected.floating_mark) << "field " << index;
  }
  reader.close();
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

TEST_F(field_reader_against_rules, cuts_the_same_fields_from_short_texts) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(0, 120);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_text(random, size(random));
    SCOPED_TRACE(printable(text));
    expect_same_fields(text);
    if (HasFatalFailure()) return;
  }
}

// Long texts cross several buffer refills at every kind of position.
TEST_F(field_reader_against_rules, cuts_the_same_fields_across_buffer_refills) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> size(8192, 40000);
  for (int round = 0; round < 40; ++round) {
    const std::string text = random_text(random, size(random));
    SCOPED_TRACE(round);
    expect_same_fields(text);
    if (HasFatalFailure()) return;
  }
}

TEST_F(field_reader_against_rules, cuts_the_same_fields_around_a_text_end_byte) {
  std::mt19937 random(13);
  std::uniform_int_distribution<std::size_t> size(0, 9000);
  for (int round = 0; round < 40; ++round) {
    std::string text = random_text(random, size(random));
    text.insert(text.size() / 2, "\x1A");
    SCOPED_TRACE(round);
    expect_same_fields(text);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace sigdots
