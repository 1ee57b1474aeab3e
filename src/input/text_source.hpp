#pragma once

// The sample file as text: its bytes in order through a fixed buffer, a CR LF
// pair delivered as one LF, the text ended by the first byte 26 or by the
// size the file had when it was opened, whichever comes first. Every byte is
// one character; no encoding is recognised.
//
// A source reads either the whole text or one piece of it, for a load that
// reads several pieces at once (app/sample_loader_pieces.hpp). A piece runs
// from a line start to a line start: every LF ends a field, inside quotes
// too, and leaves nothing put back, so the fields of a piece that begins
// after an LF are those that one pass over the whole text cuts there. The
// piece of the offsets [begin, end) begins after the first LF at or after
// offset begin - 1 (at 0 for begin 0) and ends after the first LF at or
// after offset end - 1, or with the text; so the pieces of consecutive
// ranges follow each other without a gap, and a piece without such an LF
// before its end is empty.
//
// Beside the characters one at a time, the source serves the reader's fast
// path (field_reader.hpp, where its steps are traced): the buffered bytes
// ahead of the position, with a stop byte after them, and how many of them
// come before the first flagged byte (field_end_flags.hpp). A flagged byte
// may end a field, as a comma, a line end, a blank or a tab does, or may be
// a quote, the stop byte or another byte below the comma, which does not:
// the count says where a field may end, and the caller looks at the byte
// there.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "input/flagged_position.hpp"
#include "input/reader_limits.hpp"
#include "process/error_context.hpp"

namespace sigdots {

// A character is 0 to 255; this value, which is no byte, is what
// next_character gives once the text has ended. Not to be confused with the
// two bytes that mark ends: byte 26 of the file ends the text where it
// first occurs (text_source.cpp), and stop_byte is the 0 that the buffer
// keeps after the text it holds, so that a scan needs no bound.
inline constexpr int end_of_text = 256;

inline constexpr int line_feed = '\n';
inline constexpr int carriage_return = '\r';

// An open file whose text is read in pieces: its descriptor and the size
// measured at open.
struct file_text {
  int descriptor;
  std::int64_t size_bytes;
};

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

  // The whole text, while nothing of it has been read and it holds at least
  // `smallest_bytes`, for reading in pieces; this source is then at its end.
  // Empty otherwise.
  std::optional<file_text> take_unread_text(std::int64_t smallest_bytes);
  // Reads the piece of `text` for the offsets [begin, end) (above), through
  // the descriptor of the source that is open on the file.
  void open_piece(file_text text, std::int64_t begin, std::int64_t end);
  // Whether the text ended before the end of the file or of the piece: at a
  // byte 26, a failed read, or a pending end request (fault_signals.hpp),
  // which stops the reading at once. Text after it is no text.
  bool cut() const { return cut_; }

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
  const unsigned char* bytes_ahead() const { return buffer_ + position_.offset(); }
  static constexpr unsigned char stop_byte = 0;
  void skip(int count) { position_.advance(count); }

  // How many of the bytes from bytes_ahead() on come before the first that
  // flag_field_ends flags, which at the latest is the stop byte; a count
  // from flags_known_ahead on stands for any number from there on. The
  // flagged byte may end a field or not: the caller looks at it.
  int bytes_before_flagged() { return position_.characters_before_flag(); }
  // Takes a field of `length` bytes and the flagged byte after them, a
  // comma or an LF that ends it; the flags ahead are kept for the next.
  void skip_field(int length) { position_.advance_past_flag(length); }

  // True when no character is left. May fill the buffer, but consumes
  // nothing. Once true it stays true.
  bool exhausted() { return position_.offset() == filled_ && !refill(); }

 private:
  bool next_byte_is_line_feed() {
    return (position_.offset() != filled_ || refill()) && buffer_[position_.offset()] == line_feed;
  }
  // Reads the next piece of the text into the empty buffer; false at the end
  // of the text, which a failed read also is. A pending end request stops
  // the reading as a failed read would, so that a field of megabytes still
  // comes to a safe point soon (fault_signals.hpp).
  bool refill();
  // Ends the text of a piece after the LF that ends it, when this fill's
  // bytes before `text_end` hold it; true then.
  bool end_piece_in_fill(std::int64_t fill_offset, int text_end);
  // Moves the start of a piece past the first LF from `begin` - 1 on, before
  // `end` - 1; false when there is none (the piece is empty).
  bool find_piece_start(std::int64_t begin, std::int64_t end);
  void start_reading_at(std::int64_t offset);
  // Ends the buffered text with the stop byte and flags the buffer up to
  // it for bytes_before_flagged.
  void mark_stop_byte();

  int descriptor_ = 0;
  // The size measured at open, where the text ends at the latest: a file
  // that grows while it is read is cut at that size, and a device that
  // reports size 0 ends at once.
  std::int64_t file_end_ = 0;
  // The offset of the next fill.
  std::int64_t read_offset_ = 0;
  // A piece ends after the first LF from this offset on; the whole text
  // never.
  std::int64_t piece_end_ = 0;
  bool cut_ = false;
  // The LF that ends the piece has been read.
  bool piece_ended_ = false;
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
