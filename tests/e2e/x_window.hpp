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

// Nothing when the window does not exist (any more).
std::optional<window_geometry> geometry_of(const x_session& session, Window window);

bool is_viewable(const x_session& session, Window window);

std::optional<XSizeHints> normal_hints(const x_session& session, Window window);

// The window's whole client area; nothing when it cannot be read (the window
// gone or not viewable).
std::optional<rgb_image> capture(const x_session& session, Window window);

}  // namespace sigdots::e2e
