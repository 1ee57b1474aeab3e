#include "input/text_source.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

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
  file_bytes_left_ = size_bytes;
  cut_ = false;
  position_.move_to(kept_bytes);
  filled_ = kept_bytes;
  mark_stop_byte();
  return no_error;
}

void text_source::mark_stop_byte() {
  buffer_[filled_] = stop_byte;
  position_.flag(buffer_, filled_ + 1);
}

error_number text_source::close() { return file_access::close(descriptor_); }

bool text_source::refill() {
  if (cut_ || file_bytes_left_ == 0) return false;
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(file_bytes_left_, text_buffer_bytes));
  // The last byte of the text before stays in front of the new text, taken
  // before the read covers it: the character delivered last may be it, a CR
  // whose LF was looked for in this fill, and a reader that read one too
  // far gives it back there.
  buffer_[0] = buffer_[filled_ - kept_bytes];
  unsigned char* const text = buffer_ + kept_bytes;
  end_if_signalled();
  const std::int64_t got = file_access::read_bytes(descriptor_, text, wanted);
  if (got <= 0) {
    cut_ = true;
    return false;
  }
  file_bytes_left_ -= got;
  position_.move_to(kept_bytes);
  filled_ = kept_bytes + static_cast<int>(got);
  const void* const text_end = std::memchr(text, ctrl_z_byte, static_cast<std::size_t>(got));
  if (text_end != nullptr) {
    filled_ = static_cast<int>(static_cast<const unsigned char*>(text_end) - buffer_);
    cut_ = true;
  }
  mark_stop_byte();
  return filled_ != kept_bytes;
}

}  // namespace sigdots
