#include "display/x11/window_manager.hpp"

#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "display/screen.hpp"
#include "display/x11/replies.hpp"

namespace sigdots {
namespace {

// _NET_WM_STATE's actions, and the source that asks: a plain application.
constexpr std::uint32_t remove_state = 0;
constexpr std::uint32_t add_state = 1;
constexpr std::uint32_t source_application = 1;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status; the
// flag says that the decorations are given, and none are.
constexpr std::uint32_t motif_decorations_given = 2;
constexpr std::array<std::uint32_t, 5> no_decorations = {motif_decorations_given, 0, 0, 0, 0};

// A property's length, as GetProperty counts it.
constexpr std::size_t request_unit = 4;

std::span<const xcb_atom_t> atoms_of(const xcb_get_property_reply_t& property) {
  if (property.format != 32) return {};
  return {static_cast<const xcb_atom_t*>(xcb_get_property_value(&property)), property.value_len};
}

bool holds(std::span<const xcb_atom_t> atoms, xcb_atom_t atom) {
  return std::ranges::find(atoms, atom) != atoms.end();
}

}  // namespace

window_place x11_screen_area::centred_window() const {
  return {static_cast<std::int16_t>((width - screen_width) / 2),
          static_cast<std::int16_t>((height - screen_height) / 2), screen_width, screen_height};
}

window_place x11_screen_area::whole_screen() const { return {0, 0, width, height}; }

x11_window_manager::x11_window_manager(xcb_connection_t* connection, xcb_window_t window,
                                       const x11_atoms& atoms, x11_screen_area screen)
    : connection_(connection), window_(window), atoms_(atoms), screen_(screen) {}

bool x11_window_manager::offers_full_screen() {
  if (!offers_full_screen_) {
    const x11_reply_ptr<xcb_get_property_reply_t> supported{
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, screen_.root, atoms_[net_supported],
                                                XCB_ATOM_ATOM, 0, UINT32_MAX / request_unit),
                               nullptr)};
    offers_full_screen_ = supported && holds(atoms_of(*supported), atoms_[net_wm_state_fullscreen]);
  }
  return *offers_full_screen_;
}

void x11_window_manager::ask_full_screen(bool wanted) {
  if (offers_full_screen()) {
    send_state(wanted ? add_state : remove_state, atoms_[net_wm_state_fullscreen], XCB_NONE);
  } else {
    place_without_window_manager(wanted);
  }
}

// i3 leaves a window that carries the state before it is mapped out of its
// list of clients, and mutter may pass over a request for a window that it
// has not taken on yet; where the first request served, the second adds
// nothing.
void x11_window_manager::ask_full_screen_at_map() {
  full_screen_due_at_map_ = offers_full_screen();
  if (full_screen_due_at_map_) send_state(add_state, atoms_[net_wm_state_fullscreen], XCB_NONE);
}

void x11_window_manager::mapped() {
  if (full_screen_due_at_map_) {
    full_screen_due_at_map_ = false;
    send_state(add_state, atoms_[net_wm_state_fullscreen], XCB_NONE);
  }
}

void x11_window_manager::undo_maximise() {
  send_state(remove_state, atoms_[net_wm_state_maximized_vert],
             atoms_[net_wm_state_maximized_horz]);
}

void x11_window_manager::ask_for_focus() {
  send_to_root(atoms_[net_active_window], {source_application, XCB_CURRENT_TIME, XCB_NONE, 0, 0});
}

void x11_window_manager::ask_window_state() {
  if (state_query_) xcb_discard_reply(connection_, state_query_->sequence);
  state_query_ = xcb_get_property(connection_, 0, window_, atoms_[net_wm_state], XCB_ATOM_ATOM, 0,
                                  UINT32_MAX / request_unit);
}

// Reads whatever has come in without waiting for more.
std::optional<x11_window_state> x11_window_manager::answered_window_state() {
  if (!state_query_) return std::nullopt;
  void* answer = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (xcb_poll_for_reply(connection_, state_query_->sequence, &answer, &error) == 0) {
    return std::nullopt;
  }
  state_query_.reset();
  const x11_reply_ptr<xcb_generic_error_t> refusal{error};
  const x11_reply_ptr<xcb_get_property_reply_t> state{
      static_cast<xcb_get_property_reply_t*>(answer)};
  if (!state || state->format != 32) return std::nullopt;
  const std::span<const xcb_atom_t> atoms = atoms_of(*state);
  return x11_window_state{.hidden = holds(atoms, atoms_[net_wm_state_hidden]),
                          .maximised = holds(atoms, atoms_[net_wm_state_maximized_vert]) ||
                                       holds(atoms, atoms_[net_wm_state_maximized_horz])};
}

void x11_window_manager::send_to_root(xcb_atom_t type, const std::array<std::uint32_t, 5>& data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window_;
  message.type = type;
  std::copy(data.begin(), data.end(), message.data.data32);
  xcb_send_event(connection_, 0, screen_.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
}

void x11_window_manager::send_state(std::uint32_t action, xcb_atom_t first, xcb_atom_t second) {
  send_to_root(atoms_[net_wm_state], {action, first, second, source_application, 0});
}

void x11_window_manager::place_without_window_manager(bool full_screen) {
  const window_place place = full_screen ? screen_.whole_screen() : screen_.centred_window();
  if (full_screen) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_[motif_wm_hints],
                        atoms_[motif_wm_hints], 32, no_decorations.size(), no_decorations.data());
  } else {
    xcb_delete_property(connection_, window_, atoms_[motif_wm_hints]);
  }
  const std::array<std::uint32_t, 5> geometry = {static_cast<std::uint32_t>(place.x),
                                                 static_cast<std::uint32_t>(place.y), place.width,
                                                 place.height, XCB_STACK_MODE_ABOVE};
  xcb_configure_window(connection_, window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                       geometry.data());
}

}  // namespace sigdots
