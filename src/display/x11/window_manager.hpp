#pragma once

// The window's dialogue with the window manager: asking for full screen and
// leaving it, undoing a maximise, asking for the focus, reading the state it
// records for the window, and, where no window manager knows full screen,
// the window's own placement over the whole screen. It knows the connection,
// the window, the atoms and the screen it is handed, never the window's
// class; the window decides what the answers mean.

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>

#include "display/x11/atoms.hpp"

namespace sigdots {

struct window_place {
  std::int16_t x;
  std::int16_t y;
  std::uint16_t width;
  std::uint16_t height;
};

// The screen the window opens on: its root window and its size in pixels.
struct x11_screen_area {
  xcb_window_t root = XCB_NONE;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  window_place centred_window() const;
  window_place whole_screen() const;
};

// What the window manager records of the window in _NET_WM_STATE.
struct x11_window_state {
  bool hidden = false;
  bool maximised = false;
};

class x11_window_manager {
 public:
  x11_window_manager(xcb_connection_t* connection, xcb_window_t window, const x11_atoms& atoms,
                     x11_screen_area screen);

  // Whether a window manager that knows full screen is there; asked once,
  // when it first matters.
  bool offers_full_screen();

  // Asks for full screen or for the window again. Without a window manager
  // that knows full screen, the window itself covers the screen, without
  // decorations, and comes back to its place afterwards.
  void ask_full_screen(bool wanted);
  // A window that opens in full screen asks for it as it is mapped, and once
  // more when the window manager has mapped it (mapped()).
  void ask_full_screen_at_map();
  void mapped();

  void undo_maximise();
  void ask_for_focus();

  // The window manager's latest change of the window's state: the question
  // goes out at once, and the answer is taken when it has come in, without
  // waiting for it. Only the latest change's answer counts.
  void ask_window_state();
  std::optional<x11_window_state> answered_window_state();

 private:
  void send_to_root(xcb_atom_t type, const std::array<std::uint32_t, 5>& data);
  void send_state(std::uint32_t action, xcb_atom_t first, xcb_atom_t second);
  void place_without_window_manager(bool full_screen);

  xcb_connection_t* const connection_;
  const xcb_window_t window_;
  const x11_atoms atoms_;
  const x11_screen_area screen_;
  std::optional<bool> offers_full_screen_;
  // Opened in full screen, and the window manager yet to be asked again.
  bool full_screen_due_at_map_ = false;
  std::optional<xcb_get_property_cookie_t> state_query_;
};

}  // namespace sigdots
