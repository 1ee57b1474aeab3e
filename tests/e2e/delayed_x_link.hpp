#pragma once

// Stands between the program and a session's X server, as a display of its
// own on this host's loopback network, and holds back everything that passes
// by the same time in each direction, in order, as a long network link does:
// to the program, a remote display whose every answer comes a round trip
// late, like one reached over `ssh -X` from far away.

#include <chrono>
#include <string>

#include "x_relay.hpp"

namespace sigdots::e2e {

class delayed_x_link {
 public:
  delayed_x_link(const std::string& server_display_name, std::chrono::milliseconds delay);
  ~delayed_x_link();
  delayed_x_link(const delayed_x_link&) = delete;
  delayed_x_link& operator=(const delayed_x_link&) = delete;

  bool ready() const { return relay_.ready(); }
  // The display that the clients are to use.
  const std::string& display_name() const { return relay_.display_name(); }

 private:
  void relay();

  std::chrono::milliseconds delay_;
  // Last, so that its thread has ended before the rest goes.
  x_relay relay_;
};

}  // namespace sigdots::e2e
