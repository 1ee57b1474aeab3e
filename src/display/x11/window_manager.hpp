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

// What the window manager records of the window in _NET_WM_STATE; an
// absent property is an empty state (fluxbox deletes it when no state is
// left). A property of another type or format is the server's fault.
struct x11_window_state {
  bool hidden = false;
  bool maximised = false;
  bool malformed = false;
};

class x11_window_manager {
 public:
  // `window_events`: what the window has selected, which the window adds the
  // pointer's arrival to where it takes the focus itself. `root_events`:
  // what the screen's geometry watches on the root, beside the window
  // manager's coming and going.
  x11_window_manager(xcb_connection_t* connection, xcb_window_t window, const x11_atoms& atoms,
                     x11_screen_area screen, std::uint32_t window_events,
                     std::uint32_t root_events);

  // Asks whether a window manager is there and what it supports, without
  // waiting for the answers, and watches the root for its coming and going.
  // A window manager counts only while the window that
  // _NET_SUPPORTING_WM_CHECK on the root names names itself: one that died
  // leaves the property behind, and _NET_SUPPORTED with it.
  void ask_presence();
  // Takes the answers that have come in, without waiting for more, and
  // tells whether there were any. Once it is known that no window manager is
  // there, the window takes the focus itself, now if it is mapped, and a
  // full screen asked of one that went is the window's own; one that came
  // is asked for the full screen that the window has of its own.
  bool take_answers();
  // What the window hears of the root and of the check window: the root's
  // properties that name the window manager, the check window's end, and
  // the window's own requests coming back through the root.
  void property_changed(const xcb_property_notify_event_t& change);
  void window_destroyed(xcb_window_t destroyed);
  void message_seen(const xcb_client_message_event_t& message);

  // Whether a live window manager that knows full screen, and hears the
  // window's requests, is there; waits for the answers still out.
  bool offers_full_screen();

  // Asks for full screen or for the window again. Without a window manager
  // that knows full screen, the window itself covers its monitor, without
  // decorations, and comes back to its place afterwards. A request to the
  // root that the server drops (a client it does not trust) is found out
  // one round trip later, and the window's own full screen serves then.
  void ask_full_screen(bool wanted);
  // The screen or its monitors changed: a full screen of the window's own
  // covers its monitor as it is now.
  void screen_changed(const x11_screen_area& screen);
  // A window that opens in full screen asks for it as it is mapped, and once
  // more when the window manager has mapped it (mapped()).
  void ask_full_screen_at_map();
  void mapped();
  // A window manager that starts after the window takes it on by making it
  // its child: the full screen is asked again then.
  void reparented();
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
  void send_full_screen(bool wanted);
  void place_without_window_manager(bool full_screen);
  std::optional<bool> present(bool wait);
  void take_presence_answers(bool wait);
  void presence_changed(std::optional<bool> before);
  void take_focus_if_alone();
  void select_root_events(std::uint32_t extra);
  bool delivery_answered();

  xcb_connection_t* const connection_;
  const xcb_window_t window_;
  const x11_atoms atoms_;
  x11_screen_area screen_;
  const std::uint32_t window_events_;
  const std::uint32_t root_events_;
  // The root's check window, then the check window's own word on itself.
  std::optional<xcb_get_property_cookie_t> root_check_query_;
  std::optional<xcb_get_property_cookie_t> own_check_query_;
  xcb_window_t check_window_ = XCB_NONE;
  std::optional<xcb_get_property_cookie_t> supported_query_;
  std::optional<bool> present_;
  // What the window last acted on: it changes with present_ once the
  // answers are all in.
  std::optional<bool> presence_acted_on_;
  unsigned int answers_taken_ = 0;
  bool supports_full_screen_ = false;
  bool mapped_ = false;
  bool own_full_screen_ = false;
  // What the window last asked for, of the window manager or itself.
  bool full_screen_wanted_ = false;
  // Opened in full screen, and the window manager yet to be asked again.
  bool full_screen_due_at_map_ = false;
  // A window manager came, and is yet to take the window on.
  bool adoption_due_ = false;
  // A question sent after a request to the root: its answer comes after the
  // request itself would have come back to the window, had the server
  // passed it on.
  std::optional<unsigned int> delivery_probe_;
  bool probe_answered_ = false;
  bool request_came_back_ = false;
  bool requests_dropped_ = false;
  std::optional<xcb_get_property_cookie_t> state_query_;
};

}  // namespace sigdots
