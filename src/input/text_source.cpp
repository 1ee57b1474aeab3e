#include "input/text_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "process/fault_signals.hpp"

namespace sigdots {
namespace {

// Sizes beyond 2 GiB must measure correctly.
static_assert(sizeof(off_t) == 8, "the file size needs 64-bit offsets");

// Byte 26 ends the text where it first occurs: neither it nor anything
// after it is ever delivered.
constexpr unsigned char text_end_byte = 26;

// open(2) takes a terminated path; a name too long for the platform or with
// a zero byte in it names no file.
constexpr std::size_t path_capacity = PATH_MAX;

}  // namespace

error_number text_source::open(std::string_view path) {
  if (path.size() >= path_capacity || path.find('\0') != std::string_view::npos) {
    return file_not_found;
  }
  char terminated_path[path_capacity] = {};
  path.copy(terminated_path, path.size());

  // O_NONBLOCK: opening a FIFO must not wait for a writer; the pipe is then
  // refused because its size cannot be measured.
  const int descriptor = ::open(terminated_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return file_not_found;

  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return file_not_found;
  }
  const off_t size_bytes = lseek(descriptor, 0, SEEK_END);
  if (size_bytes < 0) {
    ::close(descriptor);
    return illegal_function_call;
  }
  if (lseek(descriptor, 0, SEEK_SET) != 0) {
    ::close(descriptor);
    return file_not_found;
  }

  descriptor_ = descriptor;
  unread_bytes_ = size_bytes;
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

error_number text_source::close() {
  // Never retried, not even after EINTR: Linux has released the descriptor
  // by then, and another thread may already have been given its number.
  return ::close(descriptor_) == 0 ? no_error : illegal_function_call;
}

bool text_source::refill() {
  if (cut_ || unread_bytes_ == 0) return false;
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(unread_bytes_, text_buffer_bytes));
  // The last byte of the text before stays in front of the new text, taken
  // before the read covers it: the character delivered last may be it, a CR
  // whose LF was looked for in this fill, and a reader that read one too
  // far gives it back there.
  buffer_[0] = buffer_[filled_ - kept_bytes];
  unsigned char* const text = buffer_ + kept_bytes;
  end_if_signalled();
  const ssize_t got = read(descriptor_, text, wanted);
  if (got <= 0) {
    cut_ = true;
    return false;
  }
  unread_bytes_ -= got;
  position_.move_to(kept_bytes);
  filled_ = kept_bytes + static_cast<int>(got);
  const void* const text_end = std::memchr(text, text_end_byte, static_cast<std::size_t>(got));
  if (text_end != nullptr) {
    filled_ = static_cast<int>(static_cast<const unsigned char*>(text_end) - buffer_);
    cut_ = true;
  }
  mark_stop_byte();
  return filled_ != kept_bytes;
}

}  // namespace sigdots
