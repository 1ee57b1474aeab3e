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

#include "x_relay.hpp"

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

  bool ready() const { return relay_.ready(); }
  // The display that the clients are to use.
  const std::string& display_name() const { return relay_.display_name(); }
  // True once the connections were cut.
  bool has_cut() const { return cut_; }

 private:
  void relay();

  std::optional<std::uint8_t> cut_opcode_;
  std::atomic<bool> cut_{false};
  // Last, so that its thread has ended before the rest goes.
  x_relay relay_;
};

}  // namespace sigdots::e2e
