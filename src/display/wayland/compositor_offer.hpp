#pragma once

// What a compositor offers that decides, before any window, whether the
// program's window goes there: a seat, without which no key could end the
// program, and whether the window would have a title bar, drawn by a
// libdecor plugin or by the compositor (xdg-decoration), where it answers
// that it draws it: a compositor may offer xdg-decoration and still leave
// the title bar to the program (Wayfire, KWin with its own title bars off).

#include <optional>

struct wl_display;

namespace sigdots {

struct compositor_offer {
  // A seat beside the compositor and shared memory, all the window needs.
  bool window_possible = false;
  // A libdecor plugin is installed.
  bool title_bar_plugin = false;
  // That plugin, or the compositor, would draw the title bar.
  bool title_bar = false;
};

// Asked through a registry of its own, at the cost of one round trip, and
// where no plugin is installed and the compositor offers xdg-decoration, of
// the compositor's answer through a toplevel of its own that never shows;
// nothing where the connection fails.
std::optional<compositor_offer> offer_of(wl_display* display);

// Whether libdecor would find a plugin to draw the title bar: a shared
// object in the folder that LIBDECOR_PLUGIN_DIR names or, where it is not
// set, in libdecor's own. A plugin that then
// fails to load is not foreseen: its window is left without a title bar, as
// it would be anyway.
bool title_bar_plugin_found();

}  // namespace sigdots
