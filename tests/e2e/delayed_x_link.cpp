/*
 * Passes bytes between clients and an X server, keeping each piece back for a fixed time. A single
 * loop, started through relay_, serves all connections: it delivers what is due, drops finished
 * connections, then polls until the next delivery or until a socket has something to say. What it
 * reads is queued with its due time in order of arrival, so the front of a queue is due first. The
 * connections are local to the loop and need no lock.
 */
#include "delayed_x_link.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sigdots::e2e {
namespace {

using clock_type = std::chrono::steady_clock;

// The most that one read takes; a longer burst is split into pieces, each with its own due time.
constexpr std::size_t relay_buffer_size = 64 * 1024;

// What one side sent, let through once its time has come.
struct held_bytes {
  clock_type::time_point due;
  std::vector<std::uint8_t> bytes;
};

// One direction of a connection: from one socket to the other.
struct delayed_direction {
  int from = -1;
  int to = -1;
  std::deque<held_bytes> held;
  // Set at the end of the stream or on a read error. The socket is no longer polled, but what is
  // held still goes out.
  bool source_ended = false;
};

// A client's connection and its connection to the server. It closes once a
// side has ended and everything it sent before has gone through.
struct delayed_connection {
  std::array<delayed_direction, 2> directions;
  bool closed = false;

  // The two directions use the same two sockets the other way round, so closing those of the first
  // closes both; closing the second's too would close them twice.
  void close_both() {
    close(directions[0].from);
    close(directions[0].to);
    closed = true;
  }
};

// Delivers what is due; false when the receiving side has gone.
bool deliver_due(delayed_direction& direction, clock_type::time_point now) {
  while (!direction.held.empty() && direction.held.front().due <= now) {
    const std::vector<std::uint8_t>& bytes = direction.held.front().bytes;
    if (!send_all(direction.to, bytes.data(), bytes.size())) return false;
    direction.held.pop_front();
  }
  return true;
}

// The poll timeout until the next delivery; -1 when nothing is held.
int milliseconds_to_next_delivery(const std::vector<delayed_connection>& connections,
                                  clock_type::time_point now) {
  std::optional<clock_type::time_point> next;
  for (const delayed_connection& connection : connections) {
    for (const delayed_direction& direction : connection.directions) {
      if (!direction.held.empty() && (!next || direction.held.front().due < *next)) {
        next = direction.held.front().due;
      }
    }
  }
  if (!next) return -1;
  // Rounded up, so that the delivery is never early.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  // poll takes a negative timeout as no limit, so the wait must not fall below 0. A wait of 12.3
  // ms becomes 13.
  return static_cast<int>(std::max<decltype(wait)>(wait, 0));
}

}  // namespace

delayed_x_link::delayed_x_link(const std::string& server_display_name,
                               std::chrono::milliseconds delay)
    : delay_(delay), relay_(server_display_name) {
  // Started in the body, once delay_ and relay_ both exist, since the loop uses them.
  relay_.start([this] { relay(); });
}

delayed_x_link::~delayed_x_link() = default;

void delayed_x_link::relay() {
  std::vector<delayed_connection> connections;
  std::array<std::uint8_t, relay_buffer_size> buffer{};
  for (;;) {
    const clock_type::time_point now = clock_type::now();
    for (delayed_connection& connection : connections) {
      for (delayed_direction& direction : connection.directions) {
        // Once the first direction has closed the sockets, the second must not send to them.
        if (connection.closed) break;
        if (!deliver_due(direction, now) || (direction.source_ended && direction.held.empty())) {
          connection.close_both();
        }
      }
    }
    std::erase_if(connections,
                  [](const delayed_connection& connection) { return connection.closed; });

    // The stop descriptor and the listener keep places 0 and 1, so source i is found at 2 + i.
    std::vector<pollfd> watched{{relay_.stop_fd(), POLLIN, 0}, {relay_.listener(), POLLIN, 0}};
    // These point into `connections`, so that vector must not grow until they have been used; new
    // connections are therefore accepted last.
    std::vector<delayed_direction*> sources;
    for (delayed_connection& connection : connections) {
      for (delayed_direction& direction : connection.directions) {
        if (direction.source_ended) continue;
        watched.push_back({direction.from, POLLIN, 0});
        sources.push_back(&direction);
      }
    }
    if (poll(watched.data(), watched.size(), milliseconds_to_next_delivery(connections, now)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents != 0) break;
    // Taken anew after the wait. Counting from `now` would shorten the delay by the time spent in
    // poll.
    const clock_type::time_point arrival = clock_type::now();
    for (std::size_t i = 0; i < sources.size(); ++i) {
      // A hang-up or an error counts as well; the read then reports it and ends the source.
      if (watched[2 + i].revents == 0) continue;
      delayed_direction& direction = *sources[i];
      const ssize_t size = read(direction.from, buffer.data(), buffer.size());
      if (size <= 0) {
        direction.source_ended = true;
        continue;
      }
      direction.held.push_back(
          {arrival + delay_, {buffer.begin(), buffer.begin() + static_cast<std::size_t>(size)}});
    }
    if (watched[1].revents != 0) {
      const relay_ends ends = relay_.accept_connection();
      if (ends.client >= 0) {
        delayed_connection connection;
        // Crosses the ends: direction 0 runs from client to server, direction 1 back.
        connection.directions[0].from = connection.directions[1].to = ends.client;
        connection.directions[0].to = connection.directions[1].from = ends.server;
        connections.push_back(std::move(connection));
      }
    }
  }
  for (delayed_connection& connection : connections) connection.close_both();
}

}  // namespace sigdots::e2e
