/*
 * Drives a window through the session's one X display connection, in two ways. Requests to the
 * window manager go out as client messages to the root window, while keys, buttons and pointer
 * moves are injected through XTEST, with a sync and a short pause after each event. Neither way
 * reports whether the window reacted, so the functions that take a timeout poll the server's focus
 * or the window's WM_STATE until the wanted state shows or a steady-clock deadline passes. The key
 * functions work on key codes, which a temporary mapping change can give another keysym.
 */
#include "x_input.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <thread>

#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto focus_poll_interval = 5ms;
// Asked again this often: a request made while the window manager was still
// placing the window can be lost.
constexpr auto focus_retry_interval = 200ms;
constexpr auto between_input_events = 10ms;
// _NET_* messages from a pager or task bar, as opposed to an application.
constexpr long source_pager = 2;
constexpr long moveresize_width_and_height = (1L << 10) | (1L << 11);
constexpr int moveresize_source_shift = 12;

// `data` may hold at most five values, the room a format 32 client message has; items not given
// stay zero from the event's initialisation. The event mask picks out who receives it: a window
// manager is the client that selects SubstructureRedirect on the root window.
void send_to_root(const x_session& session, Window window, const char* message_type,
                  std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = session.atom(message_type);
  event.xclient.format = 32;
  int i = 0;
  for (const long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(session.display(), session.root(), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(session.display());
}

// Only an exact match counts: focus on a frame around the window or on a child of it gives false.
bool has_focus(const x_session& session, Window window) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(session.display(), &focus, &revert);
  return focus == window;
}

// The ICCCM's WM_STATE, which the window manager keeps: its first item is
// the state, 3 for iconic.
bool is_iconic(const x_session& session, Window window) {
  constexpr unsigned long iconic_state = 3;
  const Atom wm_state = session.atom("WM_STATE");
  const std::vector<unsigned long> state = session.numbers_property(window, wm_state, wm_state);
  return !state.empty() && state[0] == iconic_state;
}

// The sync returns once the server has processed the event; the sleep then leaves the receiving
// client time to act on it before the next one.
void pause_between_events(Display* display) {
  XSync(display, False);
  std::this_thread::sleep_for(between_input_events);
}

}  // namespace

// Focus is checked before anything is sent, so a window that already has it gets no request. A
// zero timeout gives false without a look, whereas wait_for_focus looks at least once.
bool give_focus(const x_session& session, Window window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto next_request = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    if (has_focus(session, window)) return true;
    if (std::chrono::steady_clock::now() >= next_request) {
      send_to_root(session, window, "_NET_ACTIVE_WINDOW", {source_pager, CurrentTime, None});
      // Counted from the previous due time, not from now: with a timeout of one second, requests
      // fall due at about 0, 200, 400, 600 and 800 ms.
      next_request += focus_retry_interval;
    }
    std::this_thread::sleep_for(focus_poll_interval);
  }
  return false;
}

bool minimise(const x_session& session, Window window, std::chrono::milliseconds timeout) {
  XIconifyWindow(session.display(), window, DefaultScreen(session.display()));
  XSync(session.display(), False);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!is_iconic(session, window)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(focus_poll_interval);
  }
  return true;
}

bool activate(const x_session& session, Window window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto next_request = std::chrono::steady_clock::now();
  // Both conditions are needed, since the state property and the focus change separately. A window
  // without WM_STATE counts as not iconic, which leaves the focus to decide.
  while (is_iconic(session, window) || !has_focus(session, window)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (std::chrono::steady_clock::now() >= next_request) {
      send_to_root(session, window, "_NET_ACTIVE_WINDOW", {source_pager, CurrentTime, None});
      next_request += focus_retry_interval;
    }
    std::this_thread::sleep_for(focus_poll_interval);
  }
  return true;
}

bool wait_for_focus(const x_session& session, Window window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!has_focus(session, window)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(focus_poll_interval);
  }
  return true;
}

bool press_keys(const x_session& session, std::span<const KeySym> keys,
                std::chrono::milliseconds held) {
  Display* display = session.display();
  if (held > 0ms) XAutoRepeatOn(display);
  // All codes are looked up before the first press, so a missing key returns false with no key
  // left down.
  std::vector<KeyCode> codes;
  for (const KeySym key : keys) {
    // A code stands for the key alone, without modifiers: for a capital letter the caller has to
    // put a Shift key into the chord.
    const KeyCode code = XKeysymToKeycode(display, key);
    if (code == 0) return false;
    codes.push_back(code);
  }
  for (const KeyCode code : codes) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    pause_between_events(display);
  }
  std::this_thread::sleep_for(held);
  // In reverse, a modifier pressed first is still down when the key it modifies is released.
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    XTestFakeKeyEvent(display, *code, False, CurrentTime);
    pause_between_events(display);
  }
  return true;
}

// Keeps the bare display pointer for the destructor, so the session's connection must outlive this
// object.
remapped_key_code::remapped_key_code(const x_session& session, KeyCode code, KeySym keysym)
    : display_(session.display()), code_(code) {
  int per_code = 0;
  KeySym* const keysyms = XGetKeyboardMapping(display_, code_, 1, &per_code);
  if (keysyms != nullptr) {
    previous_.assign(keysyms, keysyms + per_code);
    XFree(keysyms);
  }
  // One keysym per code replaces the code's whole list, shifted levels included, which is why the
  // full list was saved first.
  XChangeKeyboardMapping(display_, code_, 1, &keysym, 1);
  XSync(display_, False);
}

remapped_key_code::~remapped_key_code() {
  // Empty when the old mapping could not be read; a single NoSymbol then leaves the code without a
  // keysym.
  if (previous_.empty()) previous_.push_back(NoSymbol);
  XChangeKeyboardMapping(display_, code_, static_cast<int>(previous_.size()), previous_.data(), 1);
  XSync(display_, False);
}

KeyCode spare_key_code(const x_session& session) {
  Display* display = session.display();
  int first = 0;
  int last = 0;
  XDisplayKeycodes(display, &first, &last);
  int per_code = 0;
  KeySym* const keysyms =
      XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &per_code);
  if (keysyms == nullptr) return 0;
  KeyCode spare = 0;
  for (int code = last; code >= first && spare == 0; --code) {
    // The mapping is one flat array with `per_code` entries for each code: with `first` 8 and
    // `per_code` 7, code 10 starts at entry 14.
    const KeySym* const own = keysyms + (code - first) * per_code;
    if (std::all_of(own, own + per_code, [](KeySym keysym) { return keysym == NoSymbol; })) {
      spare = static_cast<KeyCode>(code);
    }
  }
  XFree(keysyms);
  return spare;
}

void press_key_code(const x_session& session, KeyCode code) {
  XTestFakeKeyEvent(session.display(), code, True, CurrentTime);
  pause_between_events(session.display());
  XTestFakeKeyEvent(session.display(), code, False, CurrentTime);
  pause_between_events(session.display());
}

void click(const x_session& session, Window window) {
  Display* display = session.display();
  const auto geometry = geometry_of(session, window);
  if (!geometry) return;
  // The pointer has to move first, because a button event goes to whatever lies under it. A
  // 640x480 window at (200,100) is clicked at (520,340).
  XTestFakeMotionEvent(display, DefaultScreen(display), geometry->x + geometry->width / 2,
                       geometry->y + geometry->height / 2, CurrentTime);
  pause_between_events(display);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  pause_between_events(display);
  XTestFakeButtonEvent(display, Button1, False, CurrentTime);
  pause_between_events(display);
}

void move_pointer_to_corner(const x_session& session) {
  Display* display = session.display();
  XTestFakeMotionEvent(display, DefaultScreen(display), 0, 0, CurrentTime);
  pause_between_events(display);
}

void request_close(const x_session& session, Window window) {
  // The time comes first here and the source second, the opposite of _NET_ACTIVE_WINDOW.
  send_to_root(session, window, "_NET_CLOSE_WINDOW", {CurrentTime, source_pager});
}

void set_maximised_state(const x_session& session, Window window) {
  Display* display = session.display();
  const Atom state = session.atom("_NET_WM_STATE");
  const Atom maximised[] = {session.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                            session.atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
  // Appending keeps the states that are already set. Xlib takes format 32 data as an array of
  // longs, which Atom matches, and the count is in items, not bytes.
  XChangeProperty(display, window, state, XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(maximised), 2);
  XFlush(display);
}

void request_resize(const x_session& session, Window window, int width, int height) {
  XResizeWindow(session.display(), window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  XFlush(session.display());
  // The flags come to 1024 + 2048 + (2 << 12) = 11264: width and height are given, and the source
  // is a pager. The bits for x and y are clear, so the two zeros do not move the window.
  send_to_root(session, window, "_NET_MOVERESIZE_WINDOW",
               {moveresize_width_and_height | (source_pager << moveresize_source_shift), 0, 0,
                width, height});
}

}  // namespace sigdots::e2e
