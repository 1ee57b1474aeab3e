#pragma once

// The atoms that the window and its dialogue with the window manager name,
// interned in one batch when the window is set up.

#include <xcb/xproto.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace sigdots {

enum x11_atom : std::uint8_t {
  wm_protocols,
  wm_delete_window,
  net_wm_name,
  net_wm_icon_name,
  utf8_string,
  net_wm_pid,
  net_wm_state,
  net_wm_state_fullscreen,
  net_wm_state_maximized_vert,
  net_wm_state_maximized_horz,
  net_wm_state_hidden,
  net_active_window,
  net_supported,
  net_supporting_wm_check,
  motif_wm_hints,
  x11_atom_count
};

inline constexpr std::array<std::string_view, x11_atom_count> x11_atom_names = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "UTF8_STRING",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_HIDDEN",
    "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_MOTIF_WM_HINTS",
};

using x11_atoms = std::array<xcb_atom_t, x11_atom_count>;

}  // namespace sigdots
