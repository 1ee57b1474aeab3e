#pragma once

// What the harness's relays between the program and a session's X server
// share: a display of their own on this host's loopback network for the
// clients, the server's own socket behind it, and writes that go out whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sigdots::e2e {

struct loopback_display {
  int listener = -1;
  std::string display_name;  // as DISPLAY names it: "127.0.0.1:N"
};

// A listening socket on a free loopback port above the X display ports'
// base, and the display name that leads to it; nothing when none could be
// had.
std::optional<loopback_display> listen_as_loopback_display();

// The next client of such a display, its small writes sent at once as X
// clients and servers send theirs; -1 when none could be taken.
int accept_client(int listener);

// The local socket of a display named like ":N" or "host:N.S"; empty when the
// name has no display number.
std::string x_server_socket_path(const std::string& display_name);

// A new connection to that socket; -1 when the server does not accept it.
int connect_to_x_socket(const std::string& socket_path);

// False when the peer has gone before all of it was taken.
bool send_all(int fd, const std::uint8_t* data, std::size_t size);

}  // namespace sigdots::e2e
