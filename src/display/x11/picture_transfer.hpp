#pragma once

// How the picture reaches the X server. Through shared memory (MIT-SHM) the
// server reads the packed rows where the program wrote them; otherwise they
// go over the connection with PutImage. A server can offer the extension and
// still be on another machine (ssh -X forwards a display as a local TCP
// port), where a segment of this machine's memory means nothing to it: so
// memory is shared only over a local socket, and only once the server has
// accepted the segment.

#include <string_view>

namespace sigdots {

enum class x11_picture_transfer { shared_memory, put_image };

// Whether the display name (as in DISPLAY: [protocol/][host]:number[.screen])
// reaches the server through a socket of this machine's file system.
bool is_local_display(std::string_view display_name);

// Whether a shared segment is worth offering to the server.
bool may_share_memory(std::string_view display_name, bool server_offers_shared_memory);

x11_picture_transfer picture_transfer_for(bool memory_offered, bool segment_accepted);

}  // namespace sigdots
