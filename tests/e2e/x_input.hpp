#pragma once

// What a test does to a window as a user, a task bar or a pager would:
// focus it, type on it, click into it, ask it to close or to change size.
// Keys and buttons go through the XTEST extension, so they reach the program
// exactly as real input does.

#include <X11/Xlib.h>

#include <chrono>
#include <span>
#include <vector>

#include "x_session.hpp"

namespace sigdots::e2e {

// Asks the window manager to activate the window and waits until it has the
// keyboard focus; false if it did not get it within `timeout`.
bool give_focus(const x_session& session, Window window, std::chrono::milliseconds timeout);

// Waits, asking nobody, until the window has the keyboard focus: where no
// window manager gives it, the window takes it itself.
bool wait_for_focus(const x_session& session, Window window, std::chrono::milliseconds timeout);

// Presses the keys in order and releases them in reverse order, as one chord
// (Alt_L then Return is Alt+Enter), holding them `held` long with the
// server's auto-repeat on. False when a key is not on the keyboard.
bool press_keys(const x_session& session, std::span<const KeySym> keys,
                std::chrono::milliseconds held = {});

// A key code given another keysym for as long as the object lives, as a
// layout switch or xmodmap does: every client hears of the new mapping.
class remapped_key_code {
 public:
  remapped_key_code(const x_session& session, KeyCode code, KeySym keysym);
  ~remapped_key_code();
  remapped_key_code(const remapped_key_code&) = delete;
  remapped_key_code& operator=(const remapped_key_code&) = delete;

 private:
  Display* display_;
  KeyCode code_;
  std::vector<KeySym> previous_;
};

// A key code that the keyboard mapping leaves without a keysym; 0 for none.
KeyCode spare_key_code(const x_session& session);

// Presses and releases the key of this code, whatever its keysym.
void press_key_code(const x_session& session, KeyCode code);

// The minimise that a task bar or `xdotool windowminimize` asks for: the
// ICCCM's WM_CHANGE_STATE to the iconic state, through the root window.
// Waits until the window manager has minimised the window (its WM_STATE
// iconic); false when it did not within `timeout`, as i3, which minimises
// nothing, does not.
bool minimise(const x_session& session, Window window, std::chrono::milliseconds timeout);

// What a task bar or `xdotool windowactivate` asks for: the window shown
// again and given the focus. Waits until it is no longer minimised and has
// the focus.
bool activate(const x_session& session, Window window, std::chrono::milliseconds timeout);

// A click with the first button on the middle of the window.
void click(const x_session& session, Window window);

// Moves the pointer to the screen's top-left corner, where no window of the
// program lies.
void move_pointer_to_corner(const x_session& session);

// The close request that a task bar sends: the window manager passes it on
// as WM_DELETE_WINDOW.
void request_close(const x_session& session, Window window);

// What a window manager does when it grants a maximise request: it adds
// both maximised states to the window's _NET_WM_STATE. openbox, like most
// window managers, refuses the request itself (the EWMH message through the
// root window) for a window whose smallest and largest sizes are the same,
// so the test sets the state on the window as a granting one would, and the
// program sees the same property change.
void set_maximised_state(const x_session& session, Window window);

// A new size, asked for both directly and through the window manager.
void request_resize(const x_session& session, Window window, int width, int height);

}  // namespace sigdots::e2e
