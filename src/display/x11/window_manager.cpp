#include "display/x11/window_manager.hpp"

#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "display/x11/protocol_units.hpp"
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

std::span<const xcb_atom_t> atoms_of(const xcb_get_property_reply_t& property) {
  if (property.format != 32) return {};
  return {static_cast<const xcb_atom_t*>(xcb_get_property_value(&property)), property.value_len};
}

bool holds(std::span<const xcb_atom_t> atoms, xcb_atom_t atom) {
  return std::ranges::find(atoms, atom) != atoms.end();
}

// The one window that a property names; none for anything else.
xcb_window_t window_named_by(const xcb_get_property_reply_t* property) {
  if (property == nullptr || property->format != 32 || property->value_len != 1) return XCB_NONE;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
}

// The answer to `query` once it has come in (waiting for it when `wait`):
// null where the server refused the question, as it does for a window that
// is gone.
std::optional<x11_reply_ptr<xcb_get_property_reply_t>> answer_to(xcb_connection_t* connection,
                                                                 xcb_get_property_cookie_t query,
                                                                 bool wait) {
  xcb_generic_error_t* error = nullptr;
  void* answer = nullptr;
  if (wait) {
    answer = xcb_get_property_reply(connection, query, &error);
  } else if (xcb_poll_for_reply(connection, query.sequence, &answer, &error) == 0) {
    return std::nullopt;
  }
  const x11_reply_ptr<xcb_generic_error_t> refusal{error};
  return x11_reply_ptr<xcb_get_property_reply_t>{static_cast<xcb_get_property_reply_t*>(answer)};
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type) {
  return xcb_get_property(connection, 0, window, property, type, 0, UINT32_MAX / x11_request_unit);
}

}  // namespace

x11_window_manager::x11_window_manager(xcb_connection_t* connection, xcb_window_t window,
                                       const x11_atoms& atoms, x11_screen_area screen,
                                       std::uint32_t window_events, std::uint32_t root_events)
    : connection_(connection),
      window_(window),
      atoms_(atoms),
      screen_(screen),
      window_events_(window_events),
      root_events_(root_events) {}

// Asked again whenever the root names another check window or another list
// of what is supported: only the latest answers count.
void x11_window_manager::ask_presence() {
  for (std::optional<xcb_get_property_cookie_t>* query :
       {&root_check_query_, &own_check_query_, &supported_query_}) {
    if (*query) xcb_discard_reply(connection_, (*query)->sequence);
    query->reset();
  }
  select_root_events(0);
  root_check_query_ =
      ask_property(connection_, screen_.root, atoms_[net_supporting_wm_check], XCB_ATOM_WINDOW);
  supported_query_ = ask_property(connection_, screen_.root, atoms_[net_supported], XCB_ATOM_ATOM);
}

void x11_window_manager::select_root_events(std::uint32_t extra) {
  const std::uint32_t events = root_events_ | XCB_EVENT_MASK_PROPERTY_CHANGE | extra;
  xcb_change_window_attributes(connection_, screen_.root, XCB_CW_EVENT_MASK, &events);
}

// The check window's own word is asked for once the root has named it, so
// that a check window that is gone or names another counts as none; its
// end, watched from before the question, tells that the window manager
// went.
void x11_window_manager::take_presence_answers(bool wait) {
  if (root_check_query_) {
    auto named = answer_to(connection_, *root_check_query_, wait);
    if (!named) return;
    root_check_query_.reset();
    ++answers_taken_;
    check_window_ = window_named_by(named->get());
    if (check_window_ == XCB_NONE) {
      present_ = false;
    } else {
      const std::uint32_t check_events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(connection_, check_window_, XCB_CW_EVENT_MASK, &check_events);
      own_check_query_ = ask_property(connection_, check_window_, atoms_[net_supporting_wm_check],
                                      XCB_ATOM_WINDOW);
    }
  }
  if (own_check_query_) {
    auto confirmed = answer_to(connection_, *own_check_query_, wait);
    if (!confirmed) return;
    own_check_query_.reset();
    ++answers_taken_;
    present_ = window_named_by(confirmed->get()) == check_window_;
  }
  if (supported_query_) {
    auto supported = answer_to(connection_, *supported_query_, wait);
    if (!supported) return;
    supported_query_.reset();
    ++answers_taken_;
    supports_full_screen_ =
        *supported && holds(atoms_of(**supported), atoms_[net_wm_state_fullscreen]);
  }
}

std::optional<bool> x11_window_manager::present(bool wait) {
  take_presence_answers(wait);
  const bool settled = !root_check_query_ && !own_check_query_ && !supported_query_;
  if (settled && present_ && present_ != presence_acted_on_) {
    const std::optional<bool> before = presence_acted_on_;
    presence_acted_on_ = present_;
    presence_changed(before);
  }
  return present_;
}

// The window behaves as it would have under the new situation from the
// start: alone, it takes the focus, and covers its monitor itself where it
// was in full screen; under a window manager that came, a full screen of its
// own is handed over to that one, whose panels then stay clear of it.
void x11_window_manager::presence_changed(std::optional<bool> before) {
  if (present_ == false) {
    const std::uint32_t events =
        window_events_ | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_BUTTON_PRESS;
    xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &events);
    adoption_due_ = false;
    if (before == true && full_screen_wanted_) place_without_window_manager(true);
    take_focus_if_alone();
    return;
  }
  if (before != false) return;
  adoption_due_ = true;
  if (own_full_screen_ && offers_full_screen()) {
    own_full_screen_ = false;
    xcb_delete_property(connection_, window_, atoms_[motif_wm_hints]);
    send_full_screen(true);
  }
}

bool x11_window_manager::take_answers() {
  const unsigned int taken_before = answers_taken_;
  present(false);
  const bool delivery = delivery_answered();
  return delivery || answers_taken_ != taken_before;
}

void x11_window_manager::property_changed(const xcb_property_notify_event_t& change) {
  if (change.window == screen_.root &&
      (change.atom == atoms_[net_supporting_wm_check] || change.atom == atoms_[net_supported])) {
    ask_presence();
  }
}

void x11_window_manager::window_destroyed(xcb_window_t destroyed) {
  if (destroyed != check_window_ || check_window_ == XCB_NONE) return;
  check_window_ = XCB_NONE;
  if (own_check_query_) xcb_discard_reply(connection_, own_check_query_->sequence);
  own_check_query_.reset();
  present_ = false;
  present(false);
}

void x11_window_manager::message_seen(const xcb_client_message_event_t& message) {
  if (message.window == window_ && message.type == atoms_[net_wm_state]) {
    request_came_back_ = true;
  }
}

bool x11_window_manager::offers_full_screen() {
  return present(true).value_or(false) && supports_full_screen_ && !requests_dropped_;
}

void x11_window_manager::pointer_arrived() { take_focus_if_alone(); }

void x11_window_manager::take_focus_if_alone() {
  if (present_ == false && mapped_) {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
  }
}

void x11_window_manager::ask_full_screen(bool wanted) {
  full_screen_wanted_ = wanted;
  if (offers_full_screen()) {
    send_full_screen(wanted);
  } else {
    place_without_window_manager(wanted);
  }
}

// The window watches the root's children's changes for one round trip, in
// which its request comes back to it unless the server dropped it.
void x11_window_manager::send_full_screen(bool wanted) {
  if (!delivery_probe_) {
    request_came_back_ = false;
    select_root_events(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  }
  send_state(wanted ? add_state : remove_state, atoms_[net_wm_state_fullscreen], XCB_NONE);
  if (!delivery_probe_) delivery_probe_ = xcb_get_input_focus(connection_).sequence;
}

// The probe's answer comes after the request's echo, which may still wait
// among the events: the verdict waits for the next round, once they are
// all taken.
bool x11_window_manager::delivery_answered() {
  if (!delivery_probe_) return false;
  if (!probe_answered_) {
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection_, *delivery_probe_, &answer, &error) == 0) return false;
    const x11_reply_ptr<void> reply{answer};
    const x11_reply_ptr<xcb_generic_error_t> refusal{error};
    probe_answered_ = true;
    return true;
  }
  delivery_probe_.reset();
  probe_answered_ = false;
  select_root_events(0);
  if (!request_came_back_ && present_ == true) {
    requests_dropped_ = true;
    place_without_window_manager(full_screen_wanted_);
  }
  return true;
}

// i3 leaves a window that carries the state before it is mapped out of its
// list of clients, and mutter may pass over a request for a window that it
// has not taken on yet; where the first request served, the second adds
// nothing. The i3 and mutter of Debian 12 honour the first request, so no
// test shows the second's part: it stays for the window managers that act
// on a request only for a window they manage, as the EWMH allows, at the
// cost of one message and no wait.
void x11_window_manager::ask_full_screen_at_map() {
  full_screen_wanted_ = true;
  full_screen_due_at_map_ = offers_full_screen();
  if (full_screen_due_at_map_) send_full_screen(true);
}

void x11_window_manager::mapped() {
  mapped_ = true;
  take_focus_if_alone();
  if (full_screen_due_at_map_) {
    full_screen_due_at_map_ = false;
    send_full_screen(true);
  }
}

void x11_window_manager::reparented() {
  if (!adoption_due_) return;
  adoption_due_ = false;
  if (full_screen_wanted_ && offers_full_screen()) send_full_screen(true);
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
  state_query_ = ask_property(connection_, window_, atoms_[net_wm_state], XCB_ATOM_ANY);
}

// Reads whatever has come in without waiting for more.
std::optional<x11_window_state> x11_window_manager::answered_window_state() {
  if (!state_query_) return std::nullopt;
  const std::optional<x11_reply_ptr<xcb_get_property_reply_t>> state =
      answer_to(connection_, *state_query_, false);
  if (!state) return std::nullopt;
  state_query_.reset();
  if (!*state) return std::nullopt;
  const xcb_get_property_reply_t& property = **state;
  if (property.type == XCB_NONE) return x11_window_state{};
  if (property.type != XCB_ATOM_ATOM || property.format != 32) {
    return x11_window_state{.malformed = true};
  }
  const std::span<const xcb_atom_t> atoms = atoms_of(property);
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

void x11_window_manager::screen_changed(const x11_screen_area& screen) {
  screen_ = screen;
  if (own_full_screen_) place_without_window_manager(true);
}

void x11_window_manager::place_without_window_manager(bool full_screen) {
  own_full_screen_ = full_screen;
  const window_place place = full_screen ? screen_.full_screen() : screen_.centred_window();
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
