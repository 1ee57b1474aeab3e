#include "display/x11/window_properties.hpp"

#include <unistd.h>
#include <xcb/xcb_icccm.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "display/screen.hpp"

namespace sigdots {
namespace {

// The cursor font's arrow, the standard pointer of X desktops.
constexpr std::uint16_t arrow_glyph = 68;
constexpr std::uint16_t arrow_mask_glyph = arrow_glyph + 1;
constexpr std::uint16_t full_intensity = 0xFFFF;

// HOST_NAME_MAX on Linux, and its ending NUL.
constexpr std::size_t host_name_size = 65;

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

void set_standard_properties(xcb_connection_t* connection, xcb_window_t window,
                             const std::string& title) {
  const auto title_length = static_cast<std::uint32_t>(title.size());
  xcb_icccm_set_wm_name(connection, window, XCB_ATOM_STRING, 8, title_length, title.c_str());
  // Instance and class, each ended by its NUL.
  const std::string window_class = title + '\0' + title + '\0';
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
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[net_wm_name],
                      atoms[utf8_string], 8, static_cast<std::uint32_t>(title.size()),
                      title.data());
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
