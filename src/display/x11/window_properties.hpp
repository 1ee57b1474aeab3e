#pragma once

// What the window tells the window manager of itself through its
// properties: its names and class (ICCCM and EWMH), the machine and process
// it belongs to, that it takes the keyboard focus, its size and place, the
// close it answers, and the pointer over it. It knows the connection, the
// window and the atoms it is handed, never the window's class.

#include <xcb/xcb.h>

#include <string>

#include "display/x11/atoms.hpp"
#include "display/x11/monitor_choice.hpp"

namespace sigdots {

// Where the window opens, as the user's own choice, so that the window
// manager keeps it centred; fixed, it can be neither larger nor smaller.
void set_size_hints(xcb_connection_t* connection, xcb_window_t window, const window_place& place,
                    bool fixed);
// What needs no atom of the server's: these go out with the window.
void set_standard_properties(xcb_connection_t* connection, xcb_window_t window,
                             const std::string& title);
// What names the server's atoms, once their answers are in.
void set_named_properties(xcb_connection_t* connection, xcb_window_t window, const x11_atoms& atoms,
                          const std::string& title);
// A server without the cursor font answers with an error that the program
// never waits for, and the window keeps the pointer of the desktop behind.
void set_arrow_cursor(xcb_connection_t* connection, xcb_window_t window);

}  // namespace sigdots
