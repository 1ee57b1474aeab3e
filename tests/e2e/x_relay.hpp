#pragma once

// What the harness's relays between the program and a session's X server
// share: a display of their own on this host's loopback network for the
// clients, a connection to the server's own socket for each client, the
// thread that carries the bytes between them, and writes that go out whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace sigdots::e2e {

// A client's connection and the one opened for it to the server.
struct relay_ends {
  int client = -1;
  int server = -1;
};

class x_relay {
 public:
  // Listens on a free loopback port above the X display ports' base.
  explicit x_relay(const std::string& server_display_name);
  // Ends the relay's thread, then closes what it listens on.
  ~x_relay();
  x_relay(const x_relay&) = delete;
  x_relay& operator=(const x_relay&) = delete;

  bool ready() const { return !display_name_.empty(); }
  // The display that the clients are to use, "127.0.0.1:N".
  const std::string& display_name() const { return display_name_; }

  // Runs `relay` on a thread of its own, once ready. It is to return once
  // stop_fd() becomes readable.
  void start(std::function<void()> relay);
  int stop_fd() const { return stop_pipe_[0]; }
  int listener() const { return listener_; }

  // The next client, its small writes sent at once as X clients and servers
  // send theirs, and a new connection to the server for it; both -1 when
  // either could not be had.
  relay_ends accept_connection() const;
  // From the relay's thread: no further client is accepted.
  void stop_listening();

 private:
  std::string server_socket_path_;
  int listener_ = -1;
  // Written to end the relay.
  int stop_pipe_[2] = {-1, -1};
  std::string display_name_;
  std::thread thread_;
};

// False when the peer has gone before all of it was taken.
bool send_all(int fd, const std::uint8_t* data, std::size_t size);

}  // namespace sigdots::e2e
