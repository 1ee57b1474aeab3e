/*
 * Makes the special files and the pipe through plain POSIX calls and reports a failure by return
 * value or, for the socket, by bound() staying false.
 */
#include "test_platform.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace sigdots::test_support {

std::optional<std::array<int, 2>> open_pipe() {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) return std::nullopt;
  return ends;
}

bool make_fifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600) == 0; }

socket_file::socket_file(const std::filesystem::path& path)
    : descriptor_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // The name must fit with its terminating null: where sun_path has 108 bytes, 107 characters pass
  // and 108 are refused.
  if (descriptor_ < 0 || name.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  bound_ = ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

socket_file::~socket_file() {
  // Closing leaves the socket's file at its path.
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool link_to_endless_device(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_symlink("/dev/zero", path, error);
  return !error;
}

}  // namespace sigdots::test_support
