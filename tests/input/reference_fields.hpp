#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "input/number_conversion.hpp"

namespace sigdots {

// The field rules written out character by character over the whole text
// at once, as plainly as they read. The reader under test takes its
// shortcuts (whole fields and runs from the buffer, refills, the CR LF
// translation across them); on any text both must cut the same fields and
// report the end at the same moments. The field reader's tests and the load
// check of the fuzzer read with it.
class reference_fields {
 public:
  struct field {
    std::string text;
    bool floating_mark = false;
  };

  explicit reference_fields(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    // Written in place rather than appended: the fuzzer's check reads with
    // this, and a call per character took a tenth of each input's time.
    text_.resize(bytes.size());
    std::size_t length = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      text_[length++] = bytes[i];
    }
    text_.resize(length);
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

}  // namespace sigdots
