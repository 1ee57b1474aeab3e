#pragma once

// The compositor's answer to the question that libdecor asks of every
// window, whether the compositor draws its title bar (xdg-decoration),
// asked before libdecor starts: libdecor 0.1 loads its plugin at its start
// and keeps the answer to itself. The question goes through a toplevel of
// the probe's own that never shows, at the cost of two round trips. Asked
// by the window for its frame, and before the window, where no plugin could
// draw a title bar, to choose between the compositor and an X server.

#include <wayland-client.h>

#include <cstdint>
#include <optional>

#include "display/wayland/decoration_choice.hpp"

namespace sigdots {

struct offered_global {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

// Nothing where libdecor is told to draw the title bar whatever the
// compositor answers (LIBDECOR_FORCE_CSD), where the compositor does not
// answer, or where the connection fails.
std::optional<decoration_mode> compositor_decoration_mode(wl_display* display,
                                                          wl_registry* registry,
                                                          wl_compositor* compositor,
                                                          offered_global shell_offer,
                                                          offered_global manager_offer);

}  // namespace sigdots
