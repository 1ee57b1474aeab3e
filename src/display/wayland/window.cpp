// Every pass reads what the compositor has sent without waiting and
// dispatches it: the presentation thread's waits watch the connection, so
// nothing sits unread in libwayland's queue between passes. The listeners
// of the globals, the seats, the outputs and the frame record what the
// compositor said; once a pass has read it all, the window takes its
// layout from there. A connection that fails, and input from the
// compositor that the window cannot go on with (a global it needs that goes
// away, a keymap that cannot be read, libdecor's refusal), end the wait
// once as a close request, as a lost X connection does; the layer then
// speaks to the compositor no more and leaves the connection out of the
// thread's waits, so nothing spins.

#include "display/wayland/window.hpp"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/wayland/compositor_offer.hpp"
#include "display/wayland/decoration_choice.hpp"
#include "display/wayland/frame.hpp"
#include "display/wayland/globals.hpp"
#include "display/wayland/outputs.hpp"
#include "display/wayland/scale_choice.hpp"
#include "display/wayland/seats.hpp"
#include "display/wayland/shm_buffers.hpp"
#include "display/wayland/surface_picture.hpp"
#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "process/standard_error.hpp"
#include "viewporter-client-protocol.h"

namespace sigdots {
namespace {

// The failure report is the only text the program writes.
void discard_log(const char*, va_list) {}

class wayland_display final : public window_layer {
 public:
  wayland_display(wl_display* display, bool title_bar_plugin_installed)
      : display_(display), title_bar_plugin_installed_(title_bar_plugin_installed) {}

  bool open(const screen_picture& picture, const std::string& title, bool full_screen) override;
  void show() override;
  void finish_opening() override;
  void close() override;

  void apply_palette(const palette& colours) override;
  void show_rows(row_range rows) override;
  std::optional<window_event> next_event() override;
  bool switch_full_screen(bool wanted) override;

  bool busy() const override { return committed_in_last_pass_ || unflushed_; }
  int descriptor() const override { return ended_ ? -1 : wl_display_get_fd(display_); }
  void note_input(bool) override {}

  // What the compositor sends of the window's surface, through the listeners
  // below.
  void surface_entered(wl_output* handle);
  void surface_left(wl_output* handle);
  void preferred_scale(std::uint32_t in_120ths) { preferred_scale_ = in_120ths; }

 private:
  void take_input();
  void follow_compositor();
  surface_scale current_scale();
  void update_layout();
  void present();
  bool failed() const {
    return no_buffers_ || globals_.lost() || seats_.failed() || frame_.failed();
  }
  std::optional<window_event> end_of_pass();

  wl_display* const display_;
  // Without one the window's frame has no plugin to leave out, and the
  // compositor, asked already before the window, is not asked again.
  const bool title_bar_plugin_installed_;
  const screen_picture* picture_ = nullptr;
  std::deque<window_event> events_;

  wayland_seats seats_{events_};
  // The outputs that the window is on.
  std::vector<const wayland_output*> on_outputs_;
  wayland_outputs outputs_{[this](const wayland_output& gone) { std::erase(on_outputs_, &gone); }};
  wayland_globals globals_{seats_, outputs_};
  wayland_frame frame_{events_};

  wl_surface* surface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_scale_ = nullptr;
  zwp_idle_inhibitor_v1* idle_inhibitor_ = nullptr;
  // From wp_fractional_scale_v1; 0 until it has said.
  std::uint32_t preferred_scale_ = 0;
  std::vector<output_scale_seen> scales_seen_;

  buffer_colours colours_ = buffer_colours_of(palette{});
  surface_picture layout_{surface_layout{}};
  shm_buffers buffers_;
  bool present_due_ = false;
  // A commit of the window's surface, with a picture or without.
  bool commit_due_ = false;
  bool damage_all_ = true;
  // The memory for the buffers could not be had.
  bool no_buffers_ = false;

  bool in_pass_ = false;
  bool committed_in_pass_ = false;
  bool committed_in_last_pass_ = true;
  bool unflushed_ = false;
  // The layer speaks to the compositor no more.
  bool ended_ = false;
};

constexpr wl_surface_listener surface_listener{
    [](void* data, wl_surface*, wl_output* handle) {
      static_cast<wayland_display*>(data)->surface_entered(handle);
    },
    [](void* data, wl_surface*, wl_output* handle) {
      static_cast<wayland_display*>(data)->surface_left(handle);
    }};

constexpr wp_fractional_scale_v1_listener fractional_scale_listener{
    [](void* data, wp_fractional_scale_v1*, std::uint32_t in_120ths) {
      static_cast<wayland_display*>(data)->preferred_scale(in_120ths);
    }};

void wayland_display::surface_entered(wl_output* handle) {
  const wayland_output* const output = outputs_.find(handle);
  if (output != nullptr && std::ranges::find(on_outputs_, output) == on_outputs_.end()) {
    on_outputs_.push_back(output);
  }
}

void wayland_display::surface_left(wl_output* handle) {
  std::erase(on_outputs_, outputs_.find(handle));
}

surface_scale wayland_display::current_scale() {
  scales_seen_.clear();
  for (const wayland_output& each : outputs_.all()) {
    scales_seen_.push_back(
        {each.scale, std::ranges::find(on_outputs_, &each) != on_outputs_.end()});
  }
  return scale_of(fractional_scale_ != nullptr ? preferred_scale_ : 0, scales_seen_);
}

void wayland_display::update_layout() {
  if (!frame_.configured() || ended_) return;
  const frame_configuration& size = frame_.configuration();
  const surface_scale scale = current_scale();
  const surface_layout wanted = layout_of(size.width(), size.height(), scale, size.covering);
  if (buffers_.created() && wanted == layout_.layout()) return;
  if (!buffers_.create(globals_.shm(), wanted.width, wanted.height)) {
    no_buffers_ = true;
    return;
  }
  layout_ = surface_picture(wanted);
  wl_surface_set_buffer_scale(surface_, wanted.buffer_scale);
  if (viewport_ != nullptr) {
    const bool through_viewport = wanted.buffer_scale == 1 && scale.fractional;
    wp_viewport_set_destination(viewport_, through_viewport ? size.width() : -1,
                                through_viewport ? size.height() : -1);
  }
  damage_all_ = true;
  present_due_ = true;
  events_.push_back({window_event_kind::picture_lost});
}

// Once the pass has read what the compositor sent: a configure is answered
// with the next commit, full screen is what the compositor says it is, and
// the layout follows the size and the scale.
void wayland_display::follow_compositor() {
  if (frame_.take_configure()) commit_due_ = true;
  if (frame_.take_full_screen_change()) {
    frame_.follow_full_screen(seats_.keyboard_on(surface_));
    events_.push_back(
        {.kind = window_event_kind::full_screen_change, .full_screen = frame_.full_screen()});
  }
  update_layout();
}

void wayland_display::present() {
  if (!frame_.configured() || ended_ || !(present_due_ || commit_due_)) return;
  shm_buffers::buffer* const target = buffers_.free_buffer();
  // The release of one brings the picture out; a commit that is due goes
  // out without it.
  if (target == nullptr) {
    if (std::exchange(commit_due_, false)) {
      wl_surface_commit(surface_);
      committed_in_pass_ = true;
    }
    return;
  }
  std::optional<row_range> drawn;
  if (target->stale) {
    drawn = layout_.draw(*picture_, colours_, *target->stale, target->pixels);
    target->stale.reset();
  }
  wl_surface_attach(surface_, target->handle, 0, 0);
  const surface_layout& layout = layout_.layout();
  if (damage_all_) {
    wl_surface_damage_buffer(surface_, 0, 0, layout.width, layout.height);
  } else if (drawn) {
    wl_surface_damage_buffer(surface_, 0, drawn->first, layout.width,
                             drawn->last - drawn->first + 1);
  }
  wl_surface_commit(surface_);
  target->held = true;
  damage_all_ = false;
  present_due_ = false;
  commit_due_ = false;
  committed_in_pass_ = true;
}

bool wayland_display::open(const screen_picture& picture, const std::string& title,
                           bool full_screen) {
  picture_ = &picture;
  if (!globals_.bind(display_)) return false;
  surface_ = wl_compositor_create_surface(globals_.compositor());
  wl_surface_add_listener(surface_, &surface_listener, this);
  if (globals_.viewporter() != nullptr && globals_.fractional_manager() != nullptr) {
    viewport_ = wp_viewporter_get_viewport(globals_.viewporter(), surface_);
    fractional_scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(
        globals_.fractional_manager(), surface_);
    wp_fractional_scale_v1_add_listener(fractional_scale_, &fractional_scale_listener, this);
  }
  // The title bar: the compositor's where it answers that it draws it (sway,
  // KWin), libdecor's plugin's otherwise (weston, mutter, KWin without its
  // decorations).
  const bool title_bar_plugin =
      title_bar_plugin_installed_ && title_bar_plugin_wanted(globals_.decoration_answer(display_));
  if (!frame_.open(display_, surface_, title, full_screen, title_bar_plugin)) return false;
  // The outputs' scales, the seat's keyboard and libdecor's globals.
  if (wl_display_roundtrip(display_) < 0) return false;
  return !failed();
}

// The first picture goes out in answer to the compositor's first configure.
void wayland_display::show() {
  frame_.map();
  unflushed_ = wl_display_flush(display_) < 0;
}

// The screen saver stays off until the window closes.
void wayland_display::finish_opening() {
  if (globals_.idle_manager() != nullptr && !ended_) {
    idle_inhibitor_ =
        zwp_idle_inhibit_manager_v1_create_inhibitor(globals_.idle_manager(), surface_);
    unflushed_ = wl_display_flush(display_) < 0;
  }
}

// On a connection that has failed every request is dropped harmlessly; the
// connection is freed all the same.
void wayland_display::close() {
  if (idle_inhibitor_ != nullptr) zwp_idle_inhibitor_v1_destroy(idle_inhibitor_);
  buffers_.release();
  frame_.release();
  if (fractional_scale_ != nullptr) wp_fractional_scale_v1_destroy(fractional_scale_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  seats_.release();
  on_outputs_.clear();
  outputs_.release();
  globals_.release();
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

void wayland_display::apply_palette(const palette& colours) {
  colours_ = buffer_colours_of(colours);
  buffers_.mark_stale(all_picture_rows);
  present_due_ = true;
}

void wayland_display::show_rows(row_range rows) {
  buffers_.mark_stale(rows);
  present_due_ = true;
}

bool wayland_display::switch_full_screen(bool wanted) {
  if (ended_) return frame_.full_screen();
  const bool full_screen = frame_.switch_full_screen(wanted, seats_.keyboard_on(surface_));
  unflushed_ = wl_display_flush(display_) < 0;
  return full_screen;
}

// Reads without waiting: the pass comes after a wait on the connection, or
// after drawing, when there may be nothing to read at all.
void wayland_display::take_input() {
  bool prepared = false;
  while (!prepared) {
    prepared = wl_display_prepare_read(display_) == 0;
    if (!prepared && wl_display_dispatch_pending(display_) < 0) return;
  }
  if (wl_display_read_events(display_) < 0) return;
  wl_display_dispatch_pending(display_);
}

std::optional<window_event> wayland_display::next_event() {
  if (!in_pass_) {
    in_pass_ = true;
    if (!ended_) {
      take_input();
      follow_compositor();
    }
  }
  if (!events_.empty()) {
    const window_event event = events_.front();
    events_.pop_front();
    return event;
  }
  return end_of_pass();
}

std::optional<window_event> wayland_display::end_of_pass() {
  in_pass_ = false;
  committed_in_last_pass_ = std::exchange(committed_in_pass_, false);
  if (ended_) return std::nullopt;
  present();
  // The compositor takes the way back only once the maximised size is on
  // the screen: in the pass after its picture went out.
  if (frame_.configured() && !present_due_ && !committed_in_pass_) frame_.undo_any_maximise();
  unflushed_ = wl_display_flush(display_) < 0 && errno == EAGAIN;
  if (failed() || wl_display_get_error(display_) != 0) {
    ended_ = true;
    unflushed_ = false;
    return window_event{window_event_kind::close_request};
  }
  return std::nullopt;
}

}  // namespace

// libwayland writes a missing runtime directory and the compositor's errors
// straight to standard error; the failure report is the only text the
// program writes.
wayland_connection connect_wayland_window_layer() {
  if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("WAYLAND_SOCKET") == nullptr) {
    return {};
  }
  wl_log_set_handler_client(discard_log);
  wl_display* display = nullptr;
  {
    const standard_error_muted muted;
    display = wl_display_connect(nullptr);
  }
  if (display == nullptr) return {};
  const std::optional<compositor_offer> offer = offer_of(display);
  if (!offer || !offer->window_possible) {
    wl_display_disconnect(display);
    return {};
  }
  return {std::make_unique<wayland_display>(display, offer->title_bar_plugin), !offer->title_bar};
}

}  // namespace sigdots
