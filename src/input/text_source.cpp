#include "input/text_source.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "input/file_access.hpp"
#include "process/fault_signals.hpp"

namespace sigdots {
namespace {

// Byte 26, Ctrl+Z, the old end-of-file mark of text files, ends the text
// where it first occurs: neither it nor anything after it is ever
// delivered.
constexpr unsigned char ctrl_z_byte = 26;

// The file is opened by a terminated path; a name too long for the platform
// or with a zero byte in it names no file.
constexpr std::size_t path_capacity = PATH_MAX;

}  // namespace

error_number text_source::open(std::string_view path) {
  if (path.size() >= path_capacity || path.find('\0') != std::string_view::npos) {
    return file_not_found;
  }
  char terminated_path[path_capacity] = {};
  path.copy(terminated_path, path.size());

  int descriptor = -1;
  std::int64_t size_bytes = 0;
  const error_number opened =
      file_access::open_for_reading(terminated_path, descriptor, size_bytes);
  if (opened != no_error) return opened;

  descriptor_ = descriptor;
  file_end_ = size_bytes;
  piece_end_ = std::numeric_limits<std::int64_t>::max();
  start_reading_at(0);
  return no_error;
}

void text_source::start_reading_at(std::int64_t offset) {
  read_offset_ = offset;
  cut_ = false;
  piece_ended_ = false;
  position_.move_to(kept_bytes);
  filled_ = kept_bytes;
  mark_stop_byte();
}

std::optional<file_text> text_source::take_unread_text(std::int64_t smallest_bytes) {
  if (read_offset_ != 0 || cut_ || file_end_ < smallest_bytes) return std::nullopt;
  const file_text text{descriptor_, file_end_};
  read_offset_ = file_end_;
  return text;
}

void text_source::open_piece(file_text text, std::int64_t begin, std::int64_t end) {
  descriptor_ = text.descriptor;
  file_end_ = text.size_bytes;
  piece_end_ = end;
  start_reading_at(begin);
  if (begin != 0 && !find_piece_start(begin, end)) piece_ended_ = true;
}

bool text_source::find_piece_start(std::int64_t begin, std::int64_t end) {
  const std::int64_t last = std::min(end, file_end_) - 1;
  unsigned char* const text = buffer_ + kept_bytes;
  for (std::int64_t offset = begin - 1; offset < last;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(last - offset, text_buffer_bytes));
    const std::int64_t got = file_access::read_bytes_at(descriptor_, offset, text, wanted);
    if (got <= 0) {
      cut_ = true;
      return false;
    }
    const void* const line_end = std::memchr(text, line_feed, static_cast<std::size_t>(got));
    if (line_end != nullptr) {
      read_offset_ = offset + (static_cast<const unsigned char*>(line_end) - text) + 1;
      return true;
    }
    offset += got;
  }
  return false;
}

void text_source::mark_stop_byte() {
  buffer_[filled_] = stop_byte;
  position_.flag(buffer_, filled_ + 1);
}

error_number text_source::close() { return file_access::close(descriptor_); }

bool text_source::refill() {
  if (cut_ || piece_ended_ || read_offset_ >= file_end_) return false;
  if (end_requested()) {
    cut_ = true;
    return false;
  }
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(file_end_ - read_offset_, text_buffer_bytes));
  // The last byte of the text before stays in front of the new text, taken
  // before the read covers it: the character delivered last may be it, a CR
  // whose LF was looked for in this fill, and a reader that read one too
  // far gives it back there.
  buffer_[0] = buffer_[filled_ - kept_bytes];
  unsigned char* const text = buffer_ + kept_bytes;
  const std::int64_t fill_offset = read_offset_;
  const std::int64_t got = file_access::read_bytes_at(descriptor_, fill_offset, text, wanted);
  if (got <= 0) {
    cut_ = true;
    return false;
  }
  read_offset_ += got;
  position_.move_to(kept_bytes);
  int text_end = kept_bytes + static_cast<int>(got);
  const void* const ctrl_z = std::memchr(text, ctrl_z_byte, static_cast<std::size_t>(got));
  if (ctrl_z != nullptr)
    text_end = static_cast<int>(static_cast<const unsigned char*>(ctrl_z) - buffer_);
  if (!end_piece_in_fill(fill_offset, text_end)) {
    filled_ = text_end;
    cut_ = ctrl_z != nullptr;
  }
  mark_stop_byte();
  return filled_ != kept_bytes;
}

bool text_source::end_piece_in_fill(std::int64_t fill_offset, int text_end) {
  // The offset of the first byte that may be the piece's last LF, as a
  // position in the buffer.
  const std::int64_t first = std::max<std::int64_t>(piece_end_ - 1 - fill_offset, 0) + kept_bytes;
  if (first >= text_end) return false;
  const auto from = static_cast<int>(first);
  const void* const line_end =
      std::memchr(buffer_ + from, line_feed, static_cast<std::size_t>(text_end - from));
  if (line_end == nullptr) return false;
  filled_ = static_cast<int>(static_cast<const unsigned char*>(line_end) - buffer_) + 1;
  piece_ended_ = true;
  return true;
}

}  // namespace sigdots
