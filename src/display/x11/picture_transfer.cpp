/*
 * Decides from the display name whether a segment is worth offering, then from the server's answer
 * which way pictures go. Each doubt falls back to PutImage, which also works over a network.
 */
#include "display/x11/picture_transfer.hpp"

namespace sigdots {

bool is_local_display(std::string_view display_name) {
  // A socket's own path.
  if (display_name.starts_with('/')) return true;
  const std::size_t protocol_end = display_name.find('/');
  if (protocol_end != std::string_view::npos) {
    return display_name.substr(0, protocol_end) == "unix";
  }
  // The last colon counts, as a host can hold colons itself: "::1:0" gives the host "::1", while
  // ":0" gives an empty one.
  const std::size_t colon = display_name.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view host = display_name.substr(0, colon);
  return host.empty() || host == "unix";
}

bool may_share_memory(std::string_view display_name, bool server_offers_shared_memory) {
  return server_offers_shared_memory && is_local_display(display_name);
}

x11_picture_transfer picture_transfer_for(bool memory_offered, bool segment_accepted) {
  return memory_offered && segment_accepted ? x11_picture_transfer::shared_memory
                                            : x11_picture_transfer::put_image;
}

}  // namespace sigdots
