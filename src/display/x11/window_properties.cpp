#include "display/x11/window_properties.hpp"

#include <unistd.h>
#include <xcb/xcb_icccm.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "display/screen.hpp"
#include "display/x11/window_name.hpp"

namespace sigdots {
namespace {

// The cursor font's arrow, the standard pointer of X desktops.
constexpr std::uint16_t arrow_glyph = 68;
constexpr std::uint16_t arrow_mask_glyph = arrow_glyph + 1;
constexpr std::uint16_t full_intensity = 0xFFFF;

// HOST_NAME_MAX on Linux, and its ending NUL.
constexpr std::size_t host_name_size = 65;

// WM_NAME and WM_ICON_NAME, the same text of this type.
void set_icccm_names(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                     const std::string& name) {
  const auto length = static_cast<std::uint32_t>(name.size());
  xcb_icccm_set_wm_name(connection, window, type, 8, length, name.data());
  xcb_icccm_set_wm_icon_name(connection, window, type, 8, length, name.data());
}

}  // namespace

void set_size_hints(xcb_connection_t* connection, xcb_window_t window, const window_place& place,
                    bool fixed) {
  xcb_size_hints_t hints{};
  xcb_icccm_size_hints_set_position(&hints, 1, place.x, place.y);
  xcb_icccm_size_hints_set_size(&hints, 1, place.width, place.height);
  if (fixed) {
    xcb_icccm_size_hints_set_min_size(&hints, place.width, place.height);
    xcb_icccm_size_hints_set_max_size(&hints, place.width, place.height);
  }
  xcb_icccm_set_wm_normal_hints(connection, window, &hints);
}

// The ICCCM's names are Latin-1 (STRING) where the name can be written in
// it. Otherwise its own names go out under UTF8_STRING once that atom is
// known, and WM_CLASS, which is STRING alone to the ICCCM and to the
// libraries that read it, holds the name's UTF-8 bytes, as a window
// manager's rule written in UTF-8 names it.
void set_standard_properties(xcb_connection_t* connection, xcb_window_t window,
                             const std::string& title) {
  const x11_window_name name = x11_window_name_of(title);
  if (name.latin1) set_icccm_names(connection, window, XCB_ATOM_STRING, *name.latin1);
  // Instance and class, each ended by its NUL.
  const std::string& class_name = name.latin1 ? *name.latin1 : name.utf8;
  const std::string window_class = class_name + '\0' + class_name + '\0';
  xcb_icccm_set_wm_class(connection, window, static_cast<std::uint32_t>(window_class.size()),
                         window_class.data());
  // _NET_WM_PID names a process only together with the machine it runs on.
  std::array<char, host_name_size> host{};
  if (gethostname(host.data(), host.size() - 1) == 0) {
    xcb_icccm_set_wm_client_machine(connection, window, XCB_ATOM_STRING, 8,
                                    static_cast<std::uint32_t>(std::strlen(host.data())),
                                    host.data());
  }
  // The window takes the keyboard focus when the window manager offers it.
  xcb_icccm_wm_hints_t hints{};
  xcb_icccm_wm_hints_set_input(&hints, 1);
  xcb_icccm_wm_hints_set_normal(&hints);
  xcb_icccm_set_wm_hints(connection, window, &hints);
}

void set_named_properties(xcb_connection_t* connection, xcb_window_t window, const x11_atoms& atoms,
                          const std::string& title) {
  const x11_window_name name = x11_window_name_of(title);
  const auto length = static_cast<std::uint32_t>(name.utf8.size());
  const xcb_atom_t utf8_names[] = {atoms[net_wm_name], atoms[net_wm_icon_name]};
  for (const xcb_atom_t property : utf8_names) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, atoms[utf8_string], 8,
                        length, name.utf8.data());
  }
  if (!name.latin1) set_icccm_names(connection, window, atoms[utf8_string], name.utf8);
  // libxcb-icccm takes the list of protocols as writable.
  xcb_atom_t delete_window = atoms[wm_delete_window];
  xcb_icccm_set_wm_protocols(connection, window, atoms[wm_protocols], 1, &delete_window);
  const auto process = static_cast<std::uint32_t>(getpid());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[net_wm_pid],
                      XCB_ATOM_CARDINAL, 32, 1, &process);
}

void set_arrow_cursor(xcb_connection_t* connection, xcb_window_t window) {
  constexpr std::string_view cursor_font = "cursor";
  const xcb_font_t font = xcb_generate_id(connection);
  xcb_open_font(connection, font, cursor_font.size(), cursor_font.data());
  const xcb_cursor_t arrow = xcb_generate_id(connection);
  xcb_create_glyph_cursor(connection, arrow, font, font, arrow_glyph, arrow_mask_glyph, 0, 0, 0,
                          full_intensity, full_intensity, full_intensity);
  xcb_change_window_attributes(connection, window, XCB_CW_CURSOR, &arrow);
  xcb_free_cursor(connection, arrow);
  xcb_close_font(connection, font);
}

}  // namespace sigdots
