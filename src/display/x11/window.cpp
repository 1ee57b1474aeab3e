// A lost connection is libxcb's error state, which every call then meets
// harmlessly: the layer reports it once as a close request, since for the
// user the window is gone, and speaks to the server no more.

#include "display/x11/window.hpp"

#include <xcb/randr.h>
#include <xcb/screensaver.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

#include "display/x11/atoms.hpp"
#include "display/x11/keyboard.hpp"
#include "display/x11/picture_sender.hpp"
#include "display/x11/protocol_units.hpp"
#include "display/x11/replies.hpp"
#include "display/x11/screen_geometry.hpp"
#include "display/x11/visual_choice.hpp"
#include "display/x11/window_manager.hpp"
#include "display/x11/window_properties.hpp"
#include "process/standard_error.hpp"

namespace sigdots {
namespace {

constexpr std::uint32_t window_events =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_EXPOSURE |
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;

class x11_display final : public window_layer {
 public:
  x11_display(xcb_connection_t* connection, int screen_number, std::string display_name);

  bool open(const screen_picture& picture, const std::string& title, bool full_screen) override;
  void show() override;
  void finish_opening() override;
  void close() override;

  void apply_palette(const palette& colours) override;
  void show_rows(row_range rows) override;
  std::optional<window_event> next_event() override;
  bool switch_full_screen(bool wanted) override;

  bool busy() const override { return sent_in_last_pass_; }
  int descriptor() const override { return lost_ ? -1 : xcb_get_file_descriptor(connection_); }
  void note_input(bool) override {}

 private:
  window_place opening_place() const;
  void take_screen_layout(const x11_screen_layout& layout);
  void take_place_before_map(const window_place& place, bool fixed);
  void cover_monitor_before_map();
  void move_to_chosen_monitor(const window_place& from);
  void take_desktop_scale();
  bool take_atoms(std::span<const xcb_intern_atom_cookie_t> cookies);
  void place_picture();
  window_event activity_change() const;
  std::optional<window_event> event_of(const xcb_generic_event_t& event);
  void size_change(const xcb_configure_notify_event_t& change);
  std::optional<window_event> window_state_change(const x11_window_state& state);
  void screen_change(const x11_screen_layout& layout);
  void send_due_rows();
  bool shown_whole_since(std::uint32_t damage_sequence) const;
  std::optional<window_event> no_more_events();

  xcb_connection_t* const connection_;
  const xcb_setup_t* const setup_;
  const xcb_screen_t* screen_ = nullptr;
  std::optional<x11_screen_geometry> screen_geometry_;
  x11_screen_area screen_area_;
  const std::string display_name_;
  const screen_picture* picture_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_gcontext_t graphics_ = XCB_NONE;
  x11_atoms atoms_{};
  std::optional<x11_window_manager> window_manager_;

  x11_visual_choice visual_;
  x11_picture_sender picture_sender_;
  // The largest scale at which one of the screen's monitors shows the whole
  // picture, as the screen is now; the sender has room for it, and for the
  // window at the desktop's scale.
  int largest_scale_ = 1;

  x11_keyboard keyboard_;

  // The window's size, and where the picture sits in it and how large: the
  // whole of it as a window, its middle in full screen, enlarged where there
  // is room.
  std::uint16_t width_ = screen_width;
  std::uint16_t height_ = screen_height;
  x11_picture_area picture_area_{0, 0, screen_width, screen_height};
  bool full_screen_ = false;
  // Where the window opened without knowing the monitors, until their first
  // answer tells whether it belongs elsewhere. A change of the screen before
  // that answer asks again by the window's middle, and the window stays.
  std::optional<window_place> place_before_monitors_;
  // That place, where the answer came in full screen: the window manager
  // brings the window back there, and the window moves on to its monitor.
  std::optional<window_place> move_due_after_full_screen_;
  bool focused_ = true;
  bool mapped_ = true;
  bool hidden_ = false;
  bool maximised_ = false;
  // The rows to send once the pass has read the window's events, so that
  // they go where those events leave the picture: the whole picture that a
  // full-screen switch brings is sent once, at the new size if that has
  // come by then, rather than first at the old size and again at the new.
  std::optional<row_range> rows_due_;
  // The sequence number of the last event read, and what it was when the
  // whole picture was last sent: every request sent after an event comes
  // after the one that the event's sequence number names.
  std::optional<std::uint32_t> last_event_sequence_;
  std::optional<std::uint32_t> whole_picture_sent_after_;

  bool screen_saver_offered_ = false;
  bool screen_saver_suspended_ = false;
  bool lost_ = false;
  bool window_gone_ = false;
  bool sent_in_pass_ = false;
  bool sent_in_last_pass_ = true;
};

x11_display::x11_display(xcb_connection_t* connection, int screen_number, std::string display_name)
    : connection_(connection),
      setup_(xcb_get_setup(connection)),
      display_name_(std::move(display_name)),
      keyboard_(connection, *setup_) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup_);
  for (int skipped = 0; skipped < screen_number && screens.rem > 0; ++skipped) {
    xcb_screen_next(&screens);
  }
  if (screens.rem > 0) {
    screen_ = screens.data;
    screen_geometry_.emplace(connection_, *screen_);
    screen_area_ = screen_geometry_->layout().area;
    largest_scale_ = screen_geometry_->layout().largest_scale;
  }
}

bool x11_display::take_atoms(std::span<const xcb_intern_atom_cookie_t> cookies) {
  bool all = true;
  for (std::size_t index = 0; index < cookies.size(); ++index) {
    const x11_reply_ptr<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(connection_, cookies[index], nullptr)};
    all = all && reply != nullptr;
    if (reply) atoms_[index] = reply->atom;
  }
  return all;
}

window_place x11_display::opening_place() const {
  return full_screen_ ? screen_area_.full_screen() : screen_area_.centred_window();
}

void x11_display::take_screen_layout(const x11_screen_layout& layout) {
  screen_area_ = layout.area;
  largest_scale_ = layout.largest_scale;
  window_manager_->screen_changed(screen_area_);
}

// The window not yet mapped takes `place`, its size limits with it.
void x11_display::take_place_before_map(const window_place& place, bool fixed) {
  const std::array<std::uint32_t, 4> geometry = {static_cast<std::uint32_t>(place.x),
                                                 static_cast<std::uint32_t>(place.y), place.width,
                                                 place.height};
  xcb_configure_window(connection_, window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       geometry.data());
  set_size_hints(connection_, window_, place, fixed);
  width_ = place.width;
  height_ = place.height;
  place_picture();
}

// Over its monitor before the window is mapped, so that a window manager's
// full screen covers that one, as the window's own does.
void x11_display::cover_monitor_before_map() {
  take_place_before_map(screen_area_.full_screen(), false);
}

// The window is shown before the monitors are known, centred on the whole
// screen; on a screen of one monitor that is its place already. Moved by
// the user's own choice, as it opened, so that a window manager grants it.
void x11_display::move_to_chosen_monitor(const window_place& from) {
  const window_place place = screen_area_.centred_window();
  if (place == from) return;
  set_size_hints(connection_, window_, place, true);
  const std::array<std::uint32_t, 2> position = {static_cast<std::uint32_t>(place.x),
                                                 static_cast<std::uint32_t>(place.y)};
  xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       position.data());
}

// The window was made at 640x480 before the desktop's scale was known, and
// takes the scale's size before it is shown: the answer came in the open's
// first wait, so this waits for nothing.
void x11_display::take_desktop_scale() {
  screen_geometry_->take_desktop_scale();
  screen_area_.window = screen_geometry_->layout().area.window;
  const window_place place = opening_place();
  if (place.width != width_ || place.height != height_) take_place_before_map(place, !full_screen_);
}

bool x11_display::open(const screen_picture& picture, const std::string& title, bool full_screen) {
  picture_ = &picture;
  full_screen_ = full_screen;
  if (screen_ == nullptr) return false;
  const std::optional<x11_visual_choice> chosen = choose_visual(connection_, *setup_, *screen_);
  if (!chosen) return false;
  visual_ = *chosen;
  xcb_prefetch_extension_data(connection_, &xcb_shm_id);
  xcb_prefetch_extension_data(connection_, &xcb_screensaver_id);
  xcb_prefetch_extension_data(connection_, &xcb_randr_id);
  // Where the window goes before the monitors are known: on the screen as
  // the set-up describes it, as one monitor.
  const window_place place = opening_place();
  // A black background: whatever the server shows of the window before the
  // first picture arrives, or of a part uncovered before it is painted
  // again, is the cleared picture's colour. A visual other than the root's
  // needs a border pixel and its colour map; its true colour's pixel 0 is
  // black.
  window_ = xcb_generate_id(connection_);
  const bool own_map = visual_.own_colour_map != XCB_NONE;
  const std::array<std::uint32_t, 4> own_map_values = {0, 0, window_events, visual_.own_colour_map};
  const std::array<std::uint32_t, 2> root_visual_values = {screen_->black_pixel, window_events};
  const std::uint32_t value_mask =
      own_map ? XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP
              : XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
  const xcb_void_cookie_t created = xcb_create_window_checked(
      connection_, static_cast<std::uint8_t>(visual_.format.depth), window_, screen_->root, place.x,
      place.y, place.width, place.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_.visual,
      value_mask, own_map ? own_map_values.data() : root_visual_values.data());
  std::array<xcb_intern_atom_cookie_t, x11_atom_count> atom_cookies{};
  for (std::size_t index = 0; index < x11_atom_count; ++index) {
    atom_cookies[index] =
        xcb_intern_atom(connection_, 0, x11_atom_names[index].size(), x11_atom_names[index].data());
  }
  keyboard_.ask();
  screen_geometry_->ask_desktop_scale();
  set_standard_properties(connection_, window_, title);
  set_size_hints(connection_, window_, place, !full_screen_);
  width_ = place.width;
  height_ = place.height;
  place_picture();
  set_arrow_cursor(connection_, window_);
  graphics_ = xcb_generate_id(connection_);
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(connection_, graphics_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);

  // The first wait on the server; everything above is answered by then.
  if (!take_atoms(atom_cookies)) return false;
  // The answers came after the window's creation, so its check waits no
  // more.
  if (const x11_reply_ptr<xcb_generic_error_t> refusal{xcb_request_check(connection_, created)}) {
    return false;
  }
  keyboard_.take();
  take_desktop_scale();
  const xcb_query_extension_reply_t* const shared_memory =
      xcb_get_extension_data(connection_, &xcb_shm_id);
  const xcb_query_extension_reply_t* const screen_saver =
      xcb_get_extension_data(connection_, &xcb_screensaver_id);
  screen_saver_offered_ = screen_saver != nullptr && screen_saver->present != 0;
  set_named_properties(connection_, window_, atoms_, title);
  // RandR's questions need the answer to its extension's, which came in
  // the first wait. A window is mapped without waiting for theirs, which a
  // later pass takes. Full screen waits for the window manager's answers,
  // whose full screen it is, and the screen's come before them.
  screen_geometry_->ask();
  window_manager_.emplace(connection_, window_, atoms_, screen_area_, window_events,
                          screen_geometry_->root_events());
  window_manager_->ask_presence();
  if (full_screen_) {
    const bool offered = window_manager_->offers_full_screen();
    if (const std::optional<x11_screen_layout> layout = screen_geometry_->answered()) {
      take_screen_layout(*layout);
    }
    cover_monitor_before_map();
    if (!offered) window_manager_->ask_full_screen(true);
  } else {
    place_before_monitors_ = opening_place();
  }
  picture_sender_.set_up(connection_, window_, graphics_, visual_.format, visual_.colour_cells,
                         largest_picture(screen_area_.window, largest_scale_), display_name_,
                         shared_memory != nullptr && shared_memory->present != 0);
  return xcb_connection_has_error(connection_) == 0;
}

void x11_display::show() {
  xcb_map_window(connection_, window_);
  if (full_screen_) window_manager_->ask_full_screen_at_map();
  xcb_flush(connection_);
}

// In front and with the keyboard focus, as far as the window manager
// allows; the screen saver stays off until the window closes.
void x11_display::finish_opening() {
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  window_manager_->ask_for_focus();
  if (screen_saver_offered_) {
    xcb_screensaver_suspend(connection_, 1);
    screen_saver_suspended_ = true;
  }
  xcb_flush(connection_);
}

// Without its server there is nothing left to take down or restore; the
// connection is freed all the same.
void x11_display::close() {
  const bool server_answers = !lost_ && xcb_connection_has_error(connection_) == 0;
  picture_sender_.release(server_answers);
  if (server_answers) {
    if (screen_saver_suspended_) xcb_screensaver_suspend(connection_, 0);
    if (window_ != XCB_NONE && !window_gone_) xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
  }
  xcb_disconnect(connection_);
}

void x11_display::apply_palette(const palette& colours) { picture_sender_.apply_palette(colours); }

void x11_display::show_rows(row_range rows) { rows_due_ = rows_joined(rows_due_, rows); }

void x11_display::send_due_rows() {
  if (!rows_due_) return;
  if (!lost_ && !window_gone_) {
    picture_sender_.send(*picture_, *rows_due_, picture_area_);
    sent_in_pass_ = true;
    if (*rows_due_ == all_picture_rows) whole_picture_sent_after_ = last_event_sequence_;
  }
  rows_due_.reset();
}

// Whether the whole picture was sent after the server had done the damage
// that an event of `damage_sequence` tells of: the server drew it over the
// damage then. A resize's exposure comes after the new size, which the
// picture may already have answered.
bool x11_display::shown_whole_since(std::uint32_t damage_sequence) const {
  return whole_picture_sent_after_ &&
         static_cast<std::int32_t>(damage_sequence - *whole_picture_sent_after_) <= 0;
}

// A window larger than any one monitor (spread over several by a window
// manager, or grown past the screen) keeps the scale that the largest
// monitor shows whole.
void x11_display::place_picture() {
  picture_area_ =
      picture_area_in(width_, height_, full_screen_, screen_area_.window, largest_scale_);
}

// The window manager carries the switch out; the new size arrives as an
// event, and the picture is placed and shown again then. The size limits
// are lifted for full screen, which is larger.
bool x11_display::switch_full_screen(bool wanted) {
  if (lost_) return full_screen_;
  if (wanted) set_size_hints(connection_, window_, screen_area_.full_screen(), false);
  window_manager_->ask_full_screen(wanted);
  if (!wanted) {
    set_size_hints(connection_, window_, screen_area_.centred_window(), true);
    if (move_due_after_full_screen_) move_to_chosen_monitor(*move_due_after_full_screen_);
    move_due_after_full_screen_.reset();
  }
  full_screen_ = wanted;
  xcb_flush(connection_);
  return full_screen_;
}

window_event x11_display::activity_change() const {
  return {.kind = window_event_kind::activity_change, .active = focused_ && mapped_ && !hidden_};
}

// Some window managers grant another client's request for a new size, or
// come back from full screen a few pixels off; the window keeps the
// desktop's size whatever they do. The picture is shown again whole from
// the copy that the passes keep, whose rows are all there already.
void x11_display::size_change(const xcb_configure_notify_event_t& change) {
  if (change.window != window_ || (change.width == width_ && change.height == height_)) return;
  width_ = change.width;
  height_ = change.height;
  place_picture();
  // Rows shown before the new size was known sit where the picture no longer
  // does; the window is black around the picture.
  xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
  const x11_picture_size window = screen_area_.window;
  if (!full_screen_ && (width_ != window.width || height_ != window.height)) {
    const std::array<std::uint32_t, 2> size = {static_cast<std::uint32_t>(window.width),
                                               static_cast<std::uint32_t>(window.height)};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size.data());
  }
  rows_due_ = all_picture_rows;
}

// Minimised (hidden) or maximised, as the window manager records it. A
// maximise of the window asks for the full-screen switch, and the window
// goes back to normal; some window managers call a window that covers the
// screen maximised, which in full screen asks for nothing.
std::optional<window_event> x11_display::window_state_change(const x11_window_state& state) {
  if (state.malformed) {
    lost_ = true;
    return window_event{window_event_kind::close_request};
  }
  const bool newly_maximised = state.maximised && !maximised_ && !full_screen_;
  maximised_ = state.maximised;
  if (newly_maximised) {
    window_manager_->undo_maximise();
    return window_event{window_event_kind::full_screen_request};
  }
  if (state.hidden == hidden_) return std::nullopt;
  hidden_ = state.hidden;
  return activity_change();
}

// The largest scale follows the screen, and the picture with it where its
// place or scale changes, shown again whole from the copy that the passes
// keep, as after a change of the window's size.
void x11_display::screen_change(const x11_screen_layout& layout) {
  take_screen_layout(layout);
  if (place_before_monitors_) {
    if (full_screen_) {
      move_due_after_full_screen_ = place_before_monitors_;
    } else {
      move_to_chosen_monitor(*place_before_monitors_);
    }
    place_before_monitors_.reset();
  }
  picture_sender_.make_room(largest_picture(screen_area_.window, largest_scale_));
  const x11_picture_area before = picture_area_;
  place_picture();
  if (picture_area_ == before) return;
  xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
  rows_due_ = all_picture_rows;
}

std::optional<window_event> x11_display::event_of(const xcb_generic_event_t& event) {
  last_event_sequence_ = event.full_sequence;
  if (screen_geometry_->is_screen_change(event)) {
    place_before_monitors_.reset();
    screen_geometry_->ask(x11_window_extent{window_, width_, height_});
    return std::nullopt;
  }
  switch (event.response_type & x11_event_type_mask) {
    case XCB_KEY_PRESS: {
      const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
      return window_event{.kind = window_event_kind::key_press, .key = keyboard_.key_press_of(key)};
    }
    // Only to tell a held key's repeats from new presses.
    case XCB_KEY_RELEASE:
      keyboard_.key_released(reinterpret_cast<const xcb_key_release_event_t&>(event));
      return std::nullopt;
    // Nothing behind the window keeps its content (Xvfb has no backing
    // store), so an uncovered window is painted whole from the picture,
    // once all the pass's events are in, unless it was since.
    case XCB_EXPOSE:
      if (!shown_whole_since(event.full_sequence)) rows_due_ = all_picture_rows;
      return std::nullopt;
    // A grab (the window manager's own keys, say) moves the focus only for
    // its while; the pointer's focus is not the window's.
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
      if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB ||
          focus.detail == XCB_NOTIFY_DETAIL_POINTER) {
        return std::nullopt;
      }
      focused_ = (event.response_type & x11_event_type_mask) == XCB_FOCUS_IN;
      return activity_change();
    }
    // Where the window takes the focus itself, the pointer asks for it.
    case XCB_ENTER_NOTIFY:
    case XCB_BUTTON_PRESS:
      window_manager_->pointer_arrived();
      return std::nullopt;
    // The window manager's check window is watched too.
    case XCB_MAP_NOTIFY:
      if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window != window_) {
        return std::nullopt;
      }
      mapped_ = true;
      window_manager_->mapped();
      return activity_change();
    // Minimised, by the window managers that take the window off the screen.
    case XCB_UNMAP_NOTIFY:
      if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window != window_) {
        return std::nullopt;
      }
      mapped_ = false;
      return activity_change();
    // Another client took the window away (xdotool windowclose, say): for
    // the user it is closed, as if the server had gone.
    case XCB_DESTROY_NOTIFY: {
      const xcb_window_t destroyed =
          reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
      if (destroyed != window_) {
        window_manager_->window_destroyed(destroyed);
        return std::nullopt;
      }
      window_gone_ = true;
      return window_event{window_event_kind::close_request};
    }
    case XCB_REPARENT_NOTIFY:
      if (reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window == window_) {
        window_manager_->reparented();
      }
      return std::nullopt;
    case XCB_CONFIGURE_NOTIFY:
      size_change(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
      return std::nullopt;
    case XCB_PROPERTY_NOTIFY: {
      const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      if (change.window != window_ || change.atom != atoms_[net_wm_state]) {
        window_manager_->property_changed(change);
        return std::nullopt;
      }
      // The window manager changes the window's state as it maps it,
      // together with the exposure that asks for the first picture: the
      // answer is taken in a later pass, so that the picture does not wait a
      // round trip for it.
      window_manager_->ask_window_state();
      return std::nullopt;
    }
    // The close button, and the close from a task bar or a system menu.
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      window_manager_->message_seen(message);
      if (message.type != atoms_[wm_protocols] ||
          message.data.data32[0] != atoms_[wm_delete_window]) {
        return std::nullopt;
      }
      return window_event{window_event_kind::close_request};
    }
    // Every client hears of a new keyboard mapping (a test's keys, a layout
    // switch); the keys that follow are read with it, once its answer is in.
    case XCB_MAPPING_NOTIFY:
      if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request !=
          XCB_MAPPING_POINTER) {
        keyboard_.ask();
      }
      return std::nullopt;
    // Errors of requests that nothing waits for (a missing cursor font),
    // and every other event.
    default:
      return std::nullopt;
  }
}

// The polls for answers and the flush read the socket, and the events they
// find wait in libxcb's queue, where the idle watch of the socket cannot see
// them: the pass goes on until that queue is empty too. What the answers
// ask in turn (the check window's word, the focus once no window manager is
// there, the window's own full screen over a monitor that changed) goes out
// with the flush, the last thing before the thread waits; an answer taken
// asks for another round, whose own answers may have come in meanwhile.
std::optional<window_event> x11_display::next_event() {
  if (lost_) return no_more_events();
  while (true) {
    while (const x11_reply_ptr<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
      if (std::optional<window_event> meant = event_of(*event)) return meant;
    }
    send_due_rows();
    bool answered = false;
    if (const std::optional<x11_window_state> state = window_manager_->answered_window_state()) {
      answered = true;
      if (std::optional<window_event> meant = window_state_change(*state)) return meant;
    }
    if (const std::optional<x11_screen_layout> layout = screen_geometry_->answered()) {
      answered = true;
      screen_change(*layout);
    }
    answered = window_manager_->take_answers() || answered;
    xcb_flush(connection_);
    const x11_reply_ptr<xcb_generic_event_t> queued{xcb_poll_for_queued_event(connection_)};
    if (queued) {
      if (std::optional<window_event> meant = event_of(*queued)) return meant;
    } else if (!answered) {
      break;
    }
  }
  if (xcb_connection_has_error(connection_) != 0) {
    lost_ = true;
    return window_event{window_event_kind::close_request};
  }
  return no_more_events();
}

std::optional<window_event> x11_display::no_more_events() {
  sent_in_last_pass_ = sent_in_pass_;
  sent_in_pass_ = false;
  return std::nullopt;
}

}  // namespace

// libxcb writes a server's refusal (a missing authorisation, say) straight
// to standard error; the failure report is the only text the program
// writes.
std::unique_ptr<window_layer> connect_x11_window_layer() {
  const char* const display_name = std::getenv("DISPLAY");
  if (display_name == nullptr) return nullptr;
  int screen_number = 0;
  xcb_connection_t* connection = nullptr;
  {
    const standard_error_muted muted;
    connection = xcb_connect(display_name, &screen_number);
  }
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::make_unique<x11_display>(connection, screen_number, display_name);
}

}  // namespace sigdots
