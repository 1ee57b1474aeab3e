#pragma once

// Stands between the program and a session's X server, as a display of its
// own on this host's loopback network, and takes the server away at an exact
// moment: when a client sends a request of a given kind, every connection is
// closed before that request reaches the server, and no further client is
// accepted. For the client that is a server that went away in the middle of
// its work, at a point that a real crash could only hit by chance.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace sigdots::e2e {

// X core request opcodes.
inline constexpr std::uint8_t create_window_request = 1;
inline constexpr std::uint8_t map_window_request = 8;

class x_connection_cutter {
 public:
  // `cut_opcode` nothing: the first request of all, past the connection's
  // set-up.
  x_connection_cutter(const std::string& server_display_name,
                      std::optional<std::uint8_t> cut_opcode);
  ~x_connection_cutter();
  x_connection_cutter(const x_connection_cutter&) = delete;
  x_connection_cutter& operator=(const x_connection_cutter&) = delete;

  bool ready() const { return listener_ >= 0; }
  // The display that the clients are to use.
  const std::string& display_name() const { return display_name_; }
  // True once the connections were cut.
  bool has_cut() const { return cut_; }

 private:
  void relay();

  std::string server_socket_path_;
  std::optional<std::uint8_t> cut_opcode_;
  int listener_ = -1;
  // Written to end the relay.
  int stop_pipe_[2] = {-1, -1};
  std::string display_name_;
  std::atomic<bool> cut_{false};
  std::thread relay_thread_;
};

}  // namespace sigdots::e2e
