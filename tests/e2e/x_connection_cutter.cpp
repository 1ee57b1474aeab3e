/*
 * A single thread polls each client together with the server connection opened for it and copies
 * bytes both ways. What the server sends is passed on unread, while a client's bytes are split
 * into its set-up message and its requests, so that an opcode is known before any byte of that
 * request is forwarded. When the awaited request turns up, the bytes before it are sent, the loop
 * ends, and the connections and the listener are closed. The destructor ends the same loop through
 * the stop descriptor, without marking a cut.
 */
#include "x_connection_cutter.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <vector>

namespace sigdots::e2e {
namespace {

// The fixed part of the set-up message, which holds the byte order and the lengths of the two
// authorisation fields behind it.
constexpr std::size_t set_up_header_size = 12;
constexpr std::size_t request_header_size = 4;
constexpr std::size_t big_request_header_size = 8;
constexpr std::size_t x_unit_size = 4;
constexpr std::uint8_t little_endian_mark = 'l';
constexpr std::size_t relay_buffer_size = 64 * 1024;

// One client's connection and its connection to the server. Requests are
// passed on as they come; only the start of each is held until its size and
// opcode are known.
struct relayed_connection {
  int client = -1;
  int server = -1;
  bool set_up = false;
  bool little_endian = true;
  // Bytes of the current message still to be forwarded unexamined; while this is above zero,
  // header is empty.
  std::size_t passing = 0;
  std::vector<std::uint8_t> header;
};

// Rounds up to a multiple of four: 18 becomes 20, while 16 and 0 stay as they are.
std::size_t padded(std::size_t size) {
  return (size + x_unit_size - 1) / x_unit_size * x_unit_size;
}

// Reads from the most significant byte down, so little-endian bytes 5, 0 at offset 2 are taken as
// offset 3, then 2, and give 5. The header must already hold at + width bytes.
std::size_t number_at(const relayed_connection& connection, std::size_t at, std::size_t width) {
  std::size_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t byte = connection.little_endian ? at + width - 1 - i : at + i;
    value = value << 8 | connection.header[byte];
  }
  return value;
}

// The size of the message that the header begins, once the header says it.
std::optional<std::size_t> message_size(relayed_connection& connection) {
  const std::size_t held = connection.header.size();
  if (!connection.set_up) {
    if (held < set_up_header_size) return std::nullopt;
    // Set before the lengths below are read, and kept for every later request of this client.
    connection.little_endian = connection.header[0] == little_endian_mark;
    // Each field is padded by itself: lengths of 18 and 16 give 12 + 20 + 16 = 48 bytes.
    return set_up_header_size + padded(number_at(connection, 6, 2)) +
           padded(number_at(connection, 8, 2));
  }
  if (held < request_header_size) return std::nullopt;
  // The length counts four-byte units and includes the header, so 8 means 32 bytes in all.
  const std::size_t units = number_at(connection, 2, 2);
  if (units != 0) return units * x_unit_size;
  // A big request: its length follows, in 32 bits.
  if (held < big_request_header_size) return std::nullopt;
  return number_at(connection, 4, 4) * x_unit_size;
}

void close_connection(relayed_connection& connection) {
  close(connection.client);
  close(connection.server);
  // The -1 stops the relay loop from reading the closed pair in the same round and marks it for
  // removal at the round's end.
  connection.client = connection.server = -1;
}

}  // namespace

x_connection_cutter::x_connection_cutter(const std::string& server_display_name,
                                         std::optional<std::uint8_t> cut_opcode)
    : cut_opcode_(cut_opcode), relay_(server_display_name) {
  relay_.start([this] { relay(); });
}

x_connection_cutter::~x_connection_cutter() = default;

void x_connection_cutter::relay() {
  std::vector<relayed_connection> connections;
  // Shared by all connections and both directions, since each read is dealt with in full before
  // the next one.
  std::array<std::uint8_t, relay_buffer_size> buffer{};
  // Passes on what the client sent, up to the request that cuts, if that
  // came: then true.
  const auto pass_from_client = [&](relayed_connection& connection, std::size_t size) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < size;) {
      if (connection.passing > 0) {
        // A message may span several reads: with 20 bytes to pass and 8 left in the buffer, 8 go
        // now and 12 wait for the next read.
        const std::size_t count = std::min(connection.passing, size - at);
        out.insert(out.end(), buffer.begin() + at, buffer.begin() + at + count);
        at += count;
        connection.passing -= count;
        continue;
      }
      // Taken byte by byte, because even a header can be split between two reads.
      connection.header.push_back(buffer[at++]);
      const std::optional<std::size_t> whole = message_size(connection);
      if (!whole) continue;
      // The set-up message is never matched, as its first byte is a byte-order mark and not an
      // opcode. The matching header is not yet in out, so the server gets only what came before
      // it.
      if (connection.set_up && (!cut_opcode_ || connection.header[0] == *cut_opcode_)) {
        send_all(connection.server, out.data(), out.size());
        return true;
      }
      out.insert(out.end(), connection.header.begin(), connection.header.end());
      // A big request that claims 1 unit, 4 bytes, has 8 header bytes held already; the max makes
      // that 0 instead of letting the unsigned subtraction wrap.
      connection.passing = std::max(*whole, connection.header.size()) - connection.header.size();
      connection.header.clear();
      connection.set_up = true;
    }
    if (!send_all(connection.server, out.data(), out.size())) close_connection(connection);
    return false;
  };

  bool cutting = false;
  while (!cutting) {
    // Rebuilt each round in a fixed order: stop, listener, then client and server of connection i
    // at 2 + 2i and 3 + 2i.
    std::vector<pollfd> watched{{relay_.stop_fd(), POLLIN, 0}, {relay_.listener(), POLLIN, 0}};
    for (const relayed_connection& connection : connections) {
      watched.push_back({connection.client, POLLIN, 0});
      watched.push_back({connection.server, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents != 0) break;
    // Connections are added and erased only after this loop, so that i keeps matching the entries
    // in watched.
    for (std::size_t i = 0; i < connections.size() && !cutting; ++i) {
      relayed_connection& connection = connections[i];
      const short from_client = watched[2 + 2 * i].revents;
      const short from_server = watched[3 + 2 * i].revents;
      // Any event counts, a hang-up or an error too: the read then returns 0 or less and the pair
      // is closed.
      if (from_client != 0) {
        const ssize_t size = read(connection.client, buffer.data(), buffer.size());
        if (size <= 0) {
          close_connection(connection);
          continue;
        }
        cutting = pass_from_client(connection, static_cast<std::size_t>(size));
      }
      if (from_server != 0 && !cutting && connection.client >= 0) {
        const ssize_t size = read(connection.server, buffer.data(), buffer.size());
        if (size <= 0 ||
            !send_all(connection.client, buffer.data(), static_cast<std::size_t>(size))) {
          close_connection(connection);
        }
      }
    }
    if (watched[1].revents != 0 && !cutting) {
      const relay_ends ends = relay_.accept_connection();
      if (ends.client >= 0) {
        relayed_connection connection;
        connection.client = ends.client;
        connection.server = ends.server;
        connections.push_back(connection);
      }
    }
    std::erase_if(connections,
                  [](const relayed_connection& connection) { return connection.client < 0; });
  }
  // Set before the connections close, so that a client's loss of its server is never seen ahead of
  // has_cut().
  cut_ = cutting;
  // A server that goes away takes every connection with it, and its
  // display accepts no new one.
  for (relayed_connection& connection : connections) close_connection(connection);
  relay_.stop_listening();
}

}  // namespace sigdots::e2e
