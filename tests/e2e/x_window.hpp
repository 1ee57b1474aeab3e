#pragma once

// What a test reads from a top-level window of the session: its title, where
// it stands and how large it is, its size hints, and its pixels.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>

#include "picture.hpp"
#include "x_session.hpp"

namespace sigdots::e2e {

// _NET_WM_NAME when the window has one, else WM_NAME.
std::string window_title(const x_session& session, Window window);

// A property of 8-bit text of `type`; nothing where the window has none.
std::optional<std::string> text_property(const x_session& session, Window window, Atom property,
                                         Atom type);

// A property of one 32-bit number; nothing where the window has none.
std::optional<long> cardinal_property(const x_session& session, Window window, Atom property);

// The titles of all managed windows, for failure messages.
std::string client_window_titles(const x_session& session);

// The managed window with this title, if there is one.
std::optional<Window> find_window(const x_session& session, const std::string& title);

// The window with this title as soon as it is created, before any window
// manager knows of it: a child of the root window with that title.
std::optional<Window> find_new_window(const x_session& session, const std::string& title);

struct window_geometry {
  int x = 0;  // of the client area's top-left pixel, on the screen
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
};

// About centred: the window manager's frame moves the client area by its
// border and title bar, which is 37 pixels high under mutter.
inline constexpr int centring_tolerance = 48;

// Nothing when the window does not exist (any more).
std::optional<window_geometry> geometry_of(const x_session& session, Window window);

bool is_viewable(const x_session& session, Window window);

std::optional<XSizeHints> normal_hints(const x_session& session, Window window);

// The window's whole client area; nothing when it cannot be read (the window
// gone or not viewable). A colour-mapped visual's pixels are read through
// the window's colour map.
std::optional<rgb_image> capture(const x_session& session, Window window);

// `picture` as the window's visual shows it: each primary cut to the top
// bits that the visual has of it, where it has fewer than 8 (a 16-bit
// visual's 5 of red); as it is on a visual of a colour map, which holds
// every colour.
rgb_image as_shown_in(const x_session& session, Window window, const rgb_image& picture);

}  // namespace sigdots::e2e
