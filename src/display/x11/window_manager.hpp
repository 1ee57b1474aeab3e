#pragma once

// The window's dialogue with the window manager: asking for full screen and
// leaving it, undoing a maximise, asking for the focus, reading the state it
// records for the window, and, where no window manager knows full screen,
// the window's own placement over its monitor; where there is none at
// all, the window takes the keyboard focus itself. It knows the connection,
// the window, the atoms and the screen it is handed, never the window's
// class; the window decides what the answers mean.

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>

#include "display/x11/atoms.hpp"
#include "display/x11/monitor_choice.hpp"

namespace sigdots {

// What the window manager records of the window in _NET_WM_STATE.
struct x11_window_state {
  bool hidden = false;
  bool maximised = false;
};

class x11_window_manager {
 public:
  // `window_events`: what the window has selected, which the window adds the
  // pointer's arrival to where it takes the focus itself.
  x11_window_manager(xcb_connection_t* connection, xcb_window_t window, const x11_atoms& atoms,
                     x11_screen_area screen, std::uint32_t window_events);

  // Asks whether a window manager is there and what it supports, without
  // waiting for the answers. A window manager counts only while the window
  // that _NET_SUPPORTING_WM_CHECK on the root names names itself: one that
  // died leaves the property behind, and _NET_SUPPORTED with it.
  void ask_presence();
  // Takes the answers that have come in, without waiting for more; once it
  // is known that no window manager is there, the window takes the focus
  // itself, now if it is mapped.
  void take_answers();

  // Whether a live window manager that knows full screen is there; waits
  // for the answers still out.
  bool offers_full_screen();

  // Asks for full screen or for the window again. Without a window manager
  // that knows full screen, the window itself covers its monitor, without
  // decorations, and comes back to its place afterwards.
  void ask_full_screen(bool wanted);
  // The screen or its monitors changed: a full screen of the window's own
  // covers its monitor as it is now.
  void screen_changed(const x11_screen_area& screen);
  // A window that opens in full screen asks for it as it is mapped, and once
  // more when the window manager has mapped it (mapped()).
  void ask_full_screen_at_map();
  void mapped();
  // The pointer entered the window or clicked into it.
  void pointer_arrived();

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
  std::optional<bool> present(bool wait);
  void take_focus_if_alone();

  xcb_connection_t* const connection_;
  const xcb_window_t window_;
  const x11_atoms atoms_;
  x11_screen_area screen_;
  const std::uint32_t window_events_;
  // The root's check window, then the check window's own word on itself.
  std::optional<xcb_get_property_cookie_t> root_check_query_;
  std::optional<xcb_get_property_cookie_t> own_check_query_;
  xcb_window_t check_window_ = XCB_NONE;
  std::optional<xcb_get_property_cookie_t> supported_query_;
  std::optional<bool> present_;
  bool supports_full_screen_ = false;
  bool mapped_ = false;
  bool own_full_screen_ = false;
  // Opened in full screen, and the window manager yet to be asked again.
  bool full_screen_due_at_map_ = false;
  std::optional<xcb_get_property_cookie_t> state_query_;
};

}  // namespace sigdots
