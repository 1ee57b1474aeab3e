#pragma once

// Stands between the program and a session's X server, as a display of its
// own on this host's loopback network, and holds back everything that passes
// by the same time in each direction, in order, as a long network link does:
// to the program, a remote display whose every answer comes a round trip
// late, like one reached over `ssh -X` from far away.

#include <chrono>
#include <string>
#include <thread>

namespace sigdots::e2e {

class delayed_x_link {
 public:
  delayed_x_link(const std::string& server_display_name, std::chrono::milliseconds delay);
  ~delayed_x_link();
  delayed_x_link(const delayed_x_link&) = delete;
  delayed_x_link& operator=(const delayed_x_link&) = delete;

  bool ready() const { return listener_ >= 0; }
  // The display that the clients are to use.
  const std::string& display_name() const { return display_name_; }

 private:
  void relay();

  std::string server_socket_path_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  // Written to end the relay.
  int stop_pipe_[2] = {-1, -1};
  std::string display_name_;
  std::thread relay_thread_;
};

}  // namespace sigdots::e2e
