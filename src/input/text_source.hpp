#pragma once

// The sample file as text: its bytes in order through a fixed buffer, a CR LF
// pair delivered as one LF, the text ended by the first byte 26 or by the
// size the file had when it was opened, whichever comes first. Every byte is
// one character; no encoding is recognised.

#include <cstdint>
#include <span>
#include <string_view>

#include "input/flagged_position.hpp"
#include "process/error_context.hpp"

namespace sigdots {

// A character is 0 to 255; this value stands for the end of the text.
inline constexpr int end_of_text = 256;

inline constexpr int line_feed = '\n';
inline constexpr int carriage_return = '\r';

inline constexpr int text_buffer_bytes = 8192;

// Lives in static storage and starts all zero, so an array of them costs no
// file space; `open` sets every member that reading uses.
class text_source {
 public:
  // 0; 2 when `path` cannot be opened for reading as a file (missing,
  // refused, a directory, a socket, which cannot be opened); 1 when its size
  // cannot be measured (a pipe). On failure nothing is kept open and the
  // source is unchanged.
  error_number open(std::string_view path);
  // 0; 1 when the platform reports that the close failed. The descriptor
  // is gone either way.
  error_number close();

  int next_character() {
    if (position_.offset() == filled_ && !refill()) return end_of_text;
    int c = buffer_[position_.offset()];
    position_.advance(1);
    if (c == carriage_return && next_byte_is_line_feed()) {
      position_.advance(1);
      c = line_feed;
    }
    return c;
  }

  // Delivers the character that next_character delivered last once more,
  // for a reader that read one too far. Such a character is never the LF
  // of a CR LF pair, and it is always the byte before the position, in the
  // buffer even when it came before the latest fill: each fill keeps the
  // last byte of the text before in front of the new text. A push-back
  // slot of its own would cost every field a test of it.
  void give_back_character() { position_.advance(-1); }

  // The bytes read ahead and not yet delivered, for a caller that takes a
  // run of them at once with `skip`. A CR in the run must be the first of a
  // CR LF pair, which the text layer delivers as the LF.
  std::span<const unsigned char> buffered() const {
    return {buffer_ + position_.offset(), buffer_ + filled_};
  }
  // The same bytes for a scan that stops at a byte it does not take: the
  // byte after them is always stop_byte, which is no digit, sign, point,
  // letter or ending of a number, so no such scan runs past them. Room for
  // read_ahead_bytes more follows the stop byte, so that a scan may load
  // whole words and vectors across it; what they hold there means nothing.
  const unsigned char* unread() const { return buffer_ + position_.offset(); }
  static constexpr unsigned char stop_byte = 0;
  static constexpr int read_ahead_bytes = 32;
  void skip(int count) { position_.advance(count); }

  // How many of the bytes from unread() on come before the first that
  // flag_field_ends flags, which the stop byte always is; a count from
  // flags_known_ahead (57) on stands for any number from there on.
  int bytes_before_field_end() { return position_.characters_before_flag(); }
  // Takes `length` bytes and the flagged byte after them, which ends a field
  // of the text in the buffer.
  void skip_field(int length) { position_.advance_past_flag(length); }

  // True when no character is left. May fill the buffer, but consumes
  // nothing. Once true it stays true.
  bool exhausted() { return position_.offset() == filled_ && !refill(); }

 private:
  bool next_byte_is_line_feed() {
    return (position_.offset() != filled_ || refill()) && buffer_[position_.offset()] == line_feed;
  }
  // Reads the next piece of the text into the empty buffer; false at the end
  // of the text, which a failed read also is. Each fill is a safe point for
  // an interrupt or a termination request, so that one waits for a buffer
  // of text at most, however long a field or a run of blanks goes on.
  bool refill();
  // Ends the buffered text with the stop byte and flags it for
  // bytes_before_field_end.
  void mark_stop_byte();

  int descriptor_ = 0;
  // Bytes up to the size measured at open that have not been read yet: a
  // file that grows while it is read is cut at that size, and a device that
  // reports size 0 ends at once.
  std::int64_t unread_bytes_ = 0;
  // A byte 26 or a failed read ended the text before the measured size.
  bool cut_ = false;
  // The byte kept from the fill before; reads take at most
  // text_buffer_bytes after it; then the stop byte after the text that was
  // read, and the room for loads beyond it.
  static constexpr int kept_bytes = 1;
  static constexpr int flagged_bytes = kept_bytes + text_buffer_bytes + 1;
  int filled_ = 0;
  flagged_position<flagged_bytes> position_;
  unsigned char buffer_[flagged_bytes + read_ahead_bytes] = {};
};

}  // namespace sigdots
