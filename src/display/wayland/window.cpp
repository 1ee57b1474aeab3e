// Every pass reads what the compositor has sent without waiting and
// dispatches it: the presentation thread's waits watch the connection, so
// nothing sits unread in libwayland's queue between passes. A connection
// that fails, and input from the compositor that the window cannot go on
// with (a global it needs that goes away, a keymap that cannot be read,
// libdecor's refusal), end the wait once as a close request, as a lost X
// connection does; the layer then speaks to the compositor no more and
// leaves the connection out of the thread's waits, so nothing spins.

#include "display/wayland/window.hpp"

#include <libdecor.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/wayland/compositor_offer.hpp"
#include "display/wayland/keyboard.hpp"
#include "display/wayland/shm_buffers.hpp"
#include "display/wayland/surface_picture.hpp"
#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "process/standard_error.hpp"
#include "viewporter-client-protocol.h"

namespace sigdots {
namespace {

// wl_surface.damage_buffer.
constexpr std::uint32_t compositor_version = 4;
// wl_keyboard.release.
constexpr std::uint32_t seat_version = 5;
// wl_output.scale and wl_output.release.
constexpr std::uint32_t output_version = 3;
// xdg-decoration's manager, which libdecor binds itself.
constexpr std::string_view decoration_manager_interface = "zxdg_decoration_manager_v1";
constexpr const char* plugin_folder_variable = "LIBDECOR_PLUGIN_DIR";
constexpr const char* no_plugin_folder = "/nonexistent/sigdots/no-libdecor-plugins";

struct output {
  wl_output* handle = nullptr;
  std::uint32_t name = 0;
  int scale = 1;
};

// The failure report is the only text the program writes.
void discard_log(const char*, va_list) {}

// The release requests came with later versions; before them a proxy is
// only destroyed.
void release_output(wl_output* handle) {
  if (wl_output_get_version(handle) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(handle);
  } else {
    wl_output_destroy(handle);
  }
}

void release_keyboard(wl_keyboard* keyboard) {
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
}

void release_seat(wl_seat* seat) {
  if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(seat);
  } else {
    wl_seat_destroy(seat);
  }
}

template <typename proxy>
proxy* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
            std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<proxy*>(
      wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

class wayland_display final : public window_layer {
 public:
  explicit wayland_display(wl_display* display) : display_(display) {}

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
  std::optional<clock::duration> idle_limit() const override { return std::nullopt; }
  void note_input(bool) override {}

  // What the compositor sends, through the listeners below.
  void global_added(std::uint32_t name, std::string_view interface, std::uint32_t version);
  void global_removed(std::uint32_t name);
  void seat_capabilities(std::uint32_t capabilities);
  void keymap(std::uint32_t format, int file, std::uint32_t size);
  void keyboard_entered(wl_surface* surface);
  void keyboard_left();
  void key(std::uint32_t key, std::uint32_t state);
  void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);
  void output_scale(wl_output* handle, int scale);
  void surface_entered(wl_output* handle);
  void surface_left(wl_output* handle);
  void preferred_scale(std::uint32_t in_120ths);
  void configure(libdecor_configuration* configuration);
  void close_requested() { events_.push_back({window_event_kind::close_request}); }
  void commit_requested() { wl_surface_commit(surface_); }
  // Input that the window cannot go on with.
  void fail() { failed_ = true; }

 private:
  libdecor* new_decor_context();
  void set_size_limits(bool fixed);
  void take_input();
  surface_scale current_scale() const;
  void update_layout();
  void present();
  void activity_change(bool active);
  std::optional<window_event> end_of_pass();

  wl_display* const display_;
  const screen_picture* picture_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  std::uint32_t compositor_name_ = 0;
  wl_shm* shm_ = nullptr;
  std::uint32_t shm_name_ = 0;
  wl_seat* seat_ = nullptr;
  std::uint32_t seat_name_ = 0;
  wl_keyboard* keyboard_ = nullptr;
  std::vector<output> outputs_;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
  zwp_idle_inhibit_manager_v1* idle_manager_ = nullptr;
  bool compositor_draws_title_bar_ = false;

  wl_surface* surface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_scale_ = nullptr;
  libdecor* decor_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  zwp_idle_inhibitor_v1* idle_inhibitor_ = nullptr;

  xkb_keyboard keys_;
  // The surface that has the keyboard: the window's own, a surface of its
  // title bar, or none.
  wl_surface* keyboard_focus_ = nullptr;
  bool active_ = true;

  std::vector<wl_output*> entered_outputs_;
  // From wp_fractional_scale_v1; 0 until it has said.
  std::uint32_t preferred_scale_ = 0;
  // The window's size in full screen or maximised, as the compositor last
  // configured it; the window's own size otherwise.
  int covering_width_ = screen_width;
  int covering_height_ = screen_height;
  bool covering_ = false;
  bool full_screen_ = false;
  // Hidden for full screen, since it held the keyboard.
  bool frame_hidden_ = false;
  // A maximise to undo once its picture is out.
  bool restore_due_ = false;

  buffer_colours colours_ = buffer_colours_of(palette{});
  surface_picture layout_{surface_layout{}};
  shm_buffers buffers_;
  bool configured_ = false;
  bool present_due_ = false;
  // A commit of the window's surface, with a picture or without.
  bool commit_due_ = false;
  bool damage_all_ = true;

  std::deque<window_event> events_;
  bool in_pass_ = false;
  bool committed_in_pass_ = false;
  bool committed_in_last_pass_ = true;
  bool unflushed_ = false;
  bool failed_ = false;
  // The layer speaks to the compositor no more.
  bool ended_ = false;
};

constexpr wl_registry_listener registry_listener{
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
      static_cast<wayland_display*>(data)->global_added(name, interface, version);
    },
    [](void* data, wl_registry*, std::uint32_t name) {
      static_cast<wayland_display*>(data)->global_removed(name);
    }};

constexpr wl_seat_listener seat_listener{
    [](void* data, wl_seat*, std::uint32_t capabilities) {
      static_cast<wayland_display*>(data)->seat_capabilities(capabilities);
    },
    [](void*, wl_seat*, const char*) {}};

constexpr wl_keyboard_listener keyboard_listener{
    [](void* data, wl_keyboard*, std::uint32_t format, int file, std::uint32_t size) {
      static_cast<wayland_display*>(data)->keymap(format, file, size);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
      static_cast<wayland_display*>(data)->keyboard_entered(surface);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
      static_cast<wayland_display*>(data)->keyboard_left();
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
       std::uint32_t state) { static_cast<wayland_display*>(data)->key(key, state); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked, std::uint32_t group) {
      static_cast<wayland_display*>(data)->modifiers(depressed, latched, locked, group);
    },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {}};

constexpr wl_output_listener output_listener{
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](void*, wl_output*) {},
    [](void* data, wl_output* handle, std::int32_t scale) {
      static_cast<wayland_display*>(data)->output_scale(handle, scale);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {}};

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

// libdecor takes its listeners as writable, and the context's has no data
// of its own: its errors reach the layer through the frame's.
wayland_display* decorated_window = nullptr;

libdecor_interface decor_listener = [] {
  libdecor_interface listener{};
  listener.error = [](libdecor*, libdecor_error, const char*) {
    if (decorated_window != nullptr) decorated_window->fail();
  };
  return listener;
}();

libdecor_frame_interface frame_listener = [] {
  libdecor_frame_interface listener{};
  listener.configure = [](libdecor_frame*, libdecor_configuration* configuration, void* data) {
    static_cast<wayland_display*>(data)->configure(configuration);
  };
  listener.close = [](libdecor_frame*, void* data) {
    static_cast<wayland_display*>(data)->close_requested();
  };
  listener.commit = [](libdecor_frame*, void* data) {
    static_cast<wayland_display*>(data)->commit_requested();
  };
  listener.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
  return listener;
}();

void wayland_display::global_added(std::uint32_t name, std::string_view interface,
                                   std::uint32_t version) {
  if (interface == wl_compositor_interface.name && compositor_ == nullptr &&
      version >= compositor_version) {
    compositor_ =
        bind<wl_compositor>(registry_, name, wl_compositor_interface, version, compositor_version);
    compositor_name_ = name;
  } else if (interface == wl_shm_interface.name && shm_ == nullptr) {
    shm_ = bind<wl_shm>(registry_, name, wl_shm_interface, version, 1);
    shm_name_ = name;
  } else if (interface == wl_seat_interface.name && seat_ == nullptr) {
    seat_ = bind<wl_seat>(registry_, name, wl_seat_interface, version, seat_version);
    seat_name_ = name;
    wl_seat_add_listener(seat_, &seat_listener, this);
  } else if (interface == wl_output_interface.name && version >= 2) {
    auto* const handle =
        bind<wl_output>(registry_, name, wl_output_interface, version, output_version);
    outputs_.push_back({handle, name, 1});
    wl_output_add_listener(handle, &output_listener, this);
  } else if (interface == wp_viewporter_interface.name && viewporter_ == nullptr) {
    viewporter_ = bind<wp_viewporter>(registry_, name, wp_viewporter_interface, version, 1);
  } else if (interface == wp_fractional_scale_manager_v1_interface.name &&
             fractional_manager_ == nullptr) {
    fractional_manager_ = bind<wp_fractional_scale_manager_v1>(
        registry_, name, wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (interface == decoration_manager_interface) {
    compositor_draws_title_bar_ = true;
  } else if (interface == zwp_idle_inhibit_manager_v1_interface.name && idle_manager_ == nullptr) {
    idle_manager_ = bind<zwp_idle_inhibit_manager_v1>(
        registry_, name, zwp_idle_inhibit_manager_v1_interface, version, 1);
  }
}

// Without its seat no key can reach the window, and without the compositor
// or shared memory no picture; an output that goes takes its scale along.
void wayland_display::global_removed(std::uint32_t name) {
  if (name == seat_name_ || name == compositor_name_ || name == shm_name_) {
    fail();
    return;
  }
  const auto gone = std::ranges::find(outputs_, name, &output::name);
  if (gone == outputs_.end()) return;
  std::erase(entered_outputs_, gone->handle);
  release_output(gone->handle);
  outputs_.erase(gone);
  update_layout();
}

void wayland_display::seat_capabilities(std::uint32_t capabilities) {
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && keyboard_ == nullptr) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &keyboard_listener, this);
  } else if (!has_keyboard && keyboard_ != nullptr) {
    release_keyboard(keyboard_);
    keyboard_ = nullptr;
    keyboard_focus_ = nullptr;
  }
}

void wayland_display::keymap(std::uint32_t format, int file, std::uint32_t size) {
  if (!keys_.take_keymap(format, file, size)) fail();
}

void wayland_display::activity_change(bool active) {
  if (active == active_) return;
  active_ = active;
  events_.push_back({.kind = window_event_kind::activity_change, .active = active});
}

// Any surface of the window will do: weston gives the keyboard to the
// surface of the title bar that was clicked.
void wayland_display::keyboard_entered(wl_surface* surface) {
  keyboard_focus_ = surface;
  activity_change(true);
}

void wayland_display::keyboard_left() {
  keyboard_focus_ = nullptr;
  activity_change(false);
}

// A key that reached the window proves that it has the keyboard, whatever
// came before it.
void wayland_display::key(std::uint32_t key, std::uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  activity_change(true);
  events_.push_back({.kind = window_event_kind::key_press, .key = keys_.press_of(key)});
}

void wayland_display::modifiers(std::uint32_t depressed, std::uint32_t latched,
                                std::uint32_t locked, std::uint32_t group) {
  keys_.take_modifiers(depressed, latched, locked, group);
}

void wayland_display::output_scale(wl_output* handle, int scale) {
  const auto found = std::ranges::find(outputs_, handle, &output::handle);
  if (found == outputs_.end()) return;
  found->scale = std::max(scale, 1);
  update_layout();
}

void wayland_display::surface_entered(wl_output* handle) {
  if (std::ranges::find(entered_outputs_, handle) == entered_outputs_.end()) {
    entered_outputs_.push_back(handle);
  }
  update_layout();
}

void wayland_display::surface_left(wl_output* handle) {
  std::erase(entered_outputs_, handle);
  update_layout();
}

void wayland_display::preferred_scale(std::uint32_t in_120ths) {
  preferred_scale_ = in_120ths;
  update_layout();
}

// The compositor's fractional scale where it tells one; otherwise the
// largest whole scale of the outputs that the window is on, or, before it
// is on any, of all outputs, so that the first picture has its scale. At a
// fractional scale that it does not tell, the compositor gives the whole
// scale above it (2 for 1.5, as sway 1.7 does) and shrinks the buffer; one
// that picks the nearest pixels, as sway's pixman renderer does, keeps at
// least one physical pixel of each picture pixel, which covers 1.5 of
// them, and shows no colour that the picture does not have.
surface_scale wayland_display::current_scale() const {
  if (fractional_scale_ != nullptr && preferred_scale_ > 0) {
    return {static_cast<int>(preferred_scale_), true};
  }
  int scale = 1;
  for (const output& each : outputs_) {
    if (entered_outputs_.empty() ||
        std::ranges::find(entered_outputs_, each.handle) != entered_outputs_.end()) {
      scale = std::max(scale, each.scale);
    }
  }
  return {scale * scale_denominator, false};
}

// A window's size is its own whatever the compositor configures (0 x 0
// included); in full screen and maximised it is the compositor's, or the
// last one it gave.
void wayland_display::configure(libdecor_configuration* configuration) {
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  libdecor_configuration_get_window_state(configuration, &state);
  const bool full_screen = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
  const bool maximised = (state & LIBDECOR_WINDOW_STATE_MAXIMIZED) != 0;
  int width = 0;
  int height = 0;
  if (libdecor_configuration_get_content_size(configuration, frame_, &width, &height) &&
      width > 0 && height > 0) {
    covering_width_ = width;
    covering_height_ = height;
  }
  covering_ = full_screen || maximised;
  libdecor_state* const size = libdecor_state_new(covering_ ? covering_width_ : screen_width,
                                                  covering_ ? covering_height_ : screen_height);
  libdecor_frame_commit(frame_, size, configuration);
  libdecor_state_free(size);
  // libdecor's answer and the title bar it has drawn anew take effect with
  // the window's next commit. Until then weston shows the title bar's
  // buffers that libdecor has already destroyed, black where it had not
  // yet taken their pixels.
  commit_due_ = true;
  // A maximise, where the compositor offers one for a window of one size,
  // gives back the window as it was.
  restore_due_ = maximised && !full_screen;
  configured_ = true;
  update_layout();
}

void wayland_display::update_layout() {
  if (!configured_ || ended_) return;
  const surface_layout wanted =
      covering_ ? layout_of(covering_width_, covering_height_, current_scale(), true)
                : layout_of(screen_width, screen_height, current_scale(), false);
  if (buffers_.created() && wanted == layout_.layout()) return;
  if (!buffers_.create(shm_, wanted.width, wanted.height)) {
    fail();
    return;
  }
  layout_ = surface_picture(wanted);
  wl_surface_set_buffer_scale(surface_, wanted.buffer_scale);
  if (viewport_ != nullptr) {
    const bool through_viewport = wanted.buffer_scale == 1 && current_scale().fractional;
    wp_viewport_set_destination(
        viewport_, through_viewport ? (covering_ ? covering_width_ : screen_width) : -1,
        through_viewport ? (covering_ ? covering_height_ : screen_height) : -1);
  }
  damage_all_ = true;
  present_due_ = true;
  events_.push_back({window_event_kind::picture_lost});
}

void wayland_display::present() {
  if (!configured_ || ended_ || !(present_due_ || commit_due_)) return;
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
  full_screen_ = full_screen;
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &registry_listener, this);
  if (wl_display_roundtrip(display_) < 0) return false;
  // No seat, no keyboard: a window that no key could end.
  if (compositor_ == nullptr || shm_ == nullptr || seat_ == nullptr) return false;
  surface_ = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(surface_, &surface_listener, this);
  if (viewporter_ != nullptr && fractional_manager_ != nullptr) {
    viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
    fractional_scale_ =
        wp_fractional_scale_manager_v1_get_fractional_scale(fractional_manager_, surface_);
    wp_fractional_scale_v1_add_listener(fractional_scale_, &fractional_scale_listener, this);
  }
  decorated_window = this;
  decor_ = new_decor_context();
  if (decor_ == nullptr) return false;
  frame_ = libdecor_decorate(decor_, surface_, &frame_listener, this);
  if (frame_ == nullptr) return false;
  libdecor_frame_set_title(frame_, title.c_str());
  libdecor_frame_set_app_id(frame_, title.c_str());
  set_size_limits(!full_screen);
  if (full_screen) libdecor_frame_set_fullscreen(frame_, nullptr);
  // The outputs' scales, the seat's keyboard and libdecor's globals.
  if (wl_display_roundtrip(display_) < 0) return false;
  return !failed_;
}

// Where the compositor draws the title bar itself (xdg-decoration, as sway
// and KWin do), libdecor needs no plugin, and this one loads cairo, pango
// and fontconfig for nothing: libdecor 0.1 loads its plugins whatever the
// compositor offers, so it is pointed at a folder without any for its
// start, and tells of that on standard error.
libdecor* wayland_display::new_decor_context() {
  const standard_error_muted muted;
  if (!compositor_draws_title_bar_) return libdecor_new(display_, &decor_listener);
  const char* const set = std::getenv(plugin_folder_variable);
  const std::optional<std::string> plugin_folder =
      set == nullptr ? std::nullopt : std::optional<std::string>(set);
  setenv(plugin_folder_variable, no_plugin_folder, 1);
  libdecor* const context = libdecor_new(display_, &decor_listener);
  if (plugin_folder) {
    setenv(plugin_folder_variable, plugin_folder->c_str(), 1);
  } else {
    unsetenv(plugin_folder_variable);
  }
  return context;
}

// Fixed, the window can be neither larger nor smaller; full screen lifts
// both limits. The window stays resizable for libdecor: one that is not has
// its limits set to its current size, which would hold in full screen too.
void wayland_display::set_size_limits(bool fixed) {
  const int width = fixed ? screen_width : 0;
  const int height = fixed ? screen_height : 0;
  libdecor_frame_set_min_content_size(frame_, width, height);
  libdecor_frame_set_max_content_size(frame_, width, height);
}

// The compositor decides where the window goes and configures it; the
// first picture goes out in answer.
void wayland_display::show() {
  libdecor_frame_map(frame_);
  unflushed_ = wl_display_flush(display_) < 0;
}

// The screen saver stays off until the window closes.
void wayland_display::finish_opening() {
  if (idle_manager_ != nullptr && !ended_) {
    idle_inhibitor_ = zwp_idle_inhibit_manager_v1_create_inhibitor(idle_manager_, surface_);
    unflushed_ = wl_display_flush(display_) < 0;
  }
}

// On a connection that has failed every request is dropped harmlessly; the
// connection is freed all the same.
void wayland_display::close() {
  if (idle_inhibitor_ != nullptr) zwp_idle_inhibitor_v1_destroy(idle_inhibitor_);
  buffers_.release();
  if (frame_ != nullptr) libdecor_frame_unref(frame_);
  if (decor_ != nullptr) libdecor_unref(decor_);
  decorated_window = nullptr;
  if (fractional_scale_ != nullptr) wp_fractional_scale_v1_destroy(fractional_scale_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (keyboard_ != nullptr) release_keyboard(keyboard_);
  if (seat_ != nullptr) release_seat(seat_);
  for (const output& each : outputs_) release_output(each.handle);
  if (idle_manager_ != nullptr) zwp_idle_inhibit_manager_v1_destroy(idle_manager_);
  if (fractional_manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_manager_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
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

// In full screen libdecor only hides the title bar's surfaces, and weston
// takes the keyboard from a hidden surface to give it to nobody; a frame
// that is not visible has no such surfaces. Where the window itself has the
// keyboard, the frame stays.
bool wayland_display::switch_full_screen(bool wanted) {
  if (ended_) return full_screen_;
  set_size_limits(!wanted);
  if (wanted) {
    // libdecor tells the compositor of limits with a commit of the window,
    // which take effect with the surface's; mutter keeps a full-screen
    // window within them.
    libdecor_state* const size = libdecor_state_new(screen_width, screen_height);
    libdecor_frame_commit(frame_, size, nullptr);
    libdecor_state_free(size);
    wl_surface_commit(surface_);
    frame_hidden_ = keyboard_focus_ != surface_;
    if (frame_hidden_) libdecor_frame_set_visibility(frame_, false);
    libdecor_frame_set_fullscreen(frame_, nullptr);
  } else {
    libdecor_frame_unset_fullscreen(frame_);
    if (std::exchange(frame_hidden_, false)) libdecor_frame_set_visibility(frame_, true);
  }
  full_screen_ = wanted;
  unflushed_ = wl_display_flush(display_) < 0;
  return full_screen_;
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
    if (!ended_) take_input();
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
  if (restore_due_ && configured_ && !present_due_ && !committed_in_pass_) {
    restore_due_ = false;
    libdecor_frame_unset_maximized(frame_);
  }
  unflushed_ = wl_display_flush(display_) < 0 && errno == EAGAIN;
  if (failed_ || wl_display_get_error(display_) != 0) {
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
  return {std::make_unique<wayland_display>(display),
          !offer->decorations && !title_bar_plugin_found()};
}

}  // namespace sigdots
