// Preloaded into sigdots by the shared-memory tests: an X server without
// MIT-SHM 1.2, which cannot take memory handed over as a file descriptor.
// The refusal is the server's own: the descriptor is closed, and in its
// place a System V segment that does not exist is attached, which the
// server answers with an error.

#include <unistd.h>
#include <xcb/shm.h>

#include <cstdint>

namespace {

constexpr std::uint32_t no_segment = 0xFFFFFFFF;

}  // namespace

extern "C" xcb_void_cookie_t xcb_shm_attach_fd_checked(xcb_connection_t* connection,
                                                       xcb_shm_seg_t segment, std::int32_t memory,
                                                       std::uint8_t read_only) {
  close(memory);
  return xcb_shm_attach_checked(connection, segment, no_segment, read_only);
}
