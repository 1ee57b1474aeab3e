#pragma once

// The visual and colour map that the picture is shown with, chosen from
// what the connection's set-up says of the screen; and, on a colour-mapped
// visual, the cells of the default colour map that hold the picture's
// colours. It knows the connection and the screen it is handed, never the
// window's class.

#include <xcb/xcb.h>

#include <optional>

#include "display/x11/picture_sender.hpp"
#include "display/x11/pixel_format.hpp"

namespace sigdots {

struct x11_visual_choice {
  x11_pixel_format format;
  xcb_visualid_t visual = XCB_NONE;
  // Where the visual is not the root's.
  xcb_colormap_t own_colour_map = XCB_NONE;
  // On a colour-mapped visual, the cells that hold the picture's colours.
  std::optional<x11_colour_cells> colour_cells = std::nullopt;
};

// The root window's visual where it is true colour, or colour-mapped with
// cells to spare in the default colour map (PseudoColor: the picture's 16
// colours are 16 cells of it, which this waits for); otherwise, and where
// other clients hold every cell, another true-colour visual of the screen,
// with a colour map of its own, whose creation goes out without waiting.
// Nothing where the screen has no visual the picture can be shown with.
std::optional<x11_visual_choice> choose_visual(xcb_connection_t* connection,
                                               const xcb_setup_t& setup,
                                               const xcb_screen_t& screen);

}  // namespace sigdots
