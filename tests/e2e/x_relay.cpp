/*
 * Offers a loopback TCP port as an X display and pairs each client accepted there with a new
 * connection to the server's local socket. Carrying the bytes is left to the function given to
 * start(), which also has to watch stop_fd(). The display name is set last in the constructor, so
 * a failure at any step leaves the relay not ready and start() without effect.
 */
#include "x_relay.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sigdots::e2e {
namespace {

// Display n of a host is its TCP port 6000 + n.
constexpr int x_tcp_port_base = 6000;
constexpr const char* x_socket_directory = "/tmp/.X11-unix/X";

// The local socket of a display named like ":N" or "host:N.S"; empty when the
// name has no display number.
std::string x_server_socket_path(const std::string& display_name) {
  const auto colon = display_name.find(':');
  if (colon == std::string::npos) return {};
  // The dot is searched from the colon on, so dots in a host name do not matter: ":99.0" gives
  // X99, and without a dot the rest of the name is taken.
  return x_socket_directory +
         display_name.substr(colon + 1, display_name.find('.', colon) - colon - 1);
}

int connect_to_x_socket(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The last byte of the zeroed path is left alone, so the path stays terminated even when it is
  // cut short.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

x_relay::x_relay(const std::string& server_display_name)
    : server_socket_path_(x_server_socket_path(server_display_name)) {
  if (server_socket_path_.empty() || pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, which lets the system choose one; getsockname then reads it back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t address_size = sizeof address;
  // Any free port: the ephemeral ones all lie above the display ports' base.
  if (listener < 0 ||
      bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &address_size) != 0 ||
      ntohs(address.sin_port) <= x_tcp_port_base) {
    if (listener >= 0) close(listener);
    return;
  }
  listener_ = listener;
  // Port 40123 becomes display 34123.
  display_name_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port) - x_tcp_port_base);
}

x_relay::~x_relay() {
  // The byte wakes the relay's poll, and the join comes before the closing so that the thread
  // never watches a closed descriptor.
  if (thread_.joinable()) {
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = write(stop_pipe_[1], &stop, 1);
    thread_.join();
  }
  for (const int fd : stop_pipe_) {
    if (fd >= 0) close(fd);
  }
  if (listener_ >= 0) close(listener_);
}

void x_relay::start(std::function<void()> relay) {
  if (ready()) thread_ = std::thread(std::move(relay));
}

relay_ends x_relay::accept_connection() const {
  // Braces evaluate in order: the client is accepted first, and is closed again below if the
  // server cannot be reached.
  relay_ends ends{accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC),
                  connect_to_x_socket(server_socket_path_)};
  if (ends.client >= 0 && ends.server >= 0) {
    const int no_delay = 1;
    setsockopt(ends.client, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
    return ends;
  }
  if (ends.client >= 0) close(ends.client);
  if (ends.server >= 0) close(ends.server);
  return {};
}

void x_relay::stop_listening() {
  close(listener_);
  // Keeps the destructor from closing the same number again, which may belong to another file by
  // then.
  listener_ = -1;
}

bool send_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // A peer that has gone gives an error here instead of a SIGPIPE, which would end the whole
    // test process by default.
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace sigdots::e2e
