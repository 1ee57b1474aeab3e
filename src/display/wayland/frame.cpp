#include "display/wayland/frame.hpp"

#include <cstdlib>
#include <optional>

#include "process/standard_error.hpp"

namespace sigdots {
namespace {

constexpr const char* plugin_folder_variable = "LIBDECOR_PLUGIN_DIR";
constexpr const char* no_plugin_folder = "/nonexistent/sigdots/no-libdecor-plugins";

// libdecor takes its listeners as writable, and the context's has no data
// of its own: its errors reach the frame through this.
wayland_frame* decorated_frame = nullptr;

libdecor_interface context_listener = [] {
  libdecor_interface listener{};
  listener.error = [](libdecor*, libdecor_error, const char*) {
    if (decorated_frame != nullptr) decorated_frame->fail();
  };
  return listener;
}();

wayland_frame& frame_of(void* data) { return *static_cast<wayland_frame*>(data); }

libdecor_frame_interface frame_listener = [] {
  libdecor_frame_interface listener{};
  listener.configure = [](libdecor_frame*, libdecor_configuration* configuration, void* data) {
    frame_of(data).configure(configuration);
  };
  listener.close = [](libdecor_frame*, void* data) { frame_of(data).close_requested(); };
  listener.commit = [](libdecor_frame*, void* data) { frame_of(data).commit_requested(); };
  listener.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
  return listener;
}();

}  // namespace

bool wayland_frame::open(wl_display* display, wl_surface* surface, const std::string& title,
                         bool full_screen, bool title_bar_plugin) {
  surface_ = surface;
  full_screen_ = full_screen;
  decorated_frame = this;
  context_ = new_context(display, title_bar_plugin);
  if (context_ == nullptr) return false;
  frame_ = libdecor_decorate(context_, surface_, &frame_listener, this);
  if (frame_ == nullptr) return false;
  libdecor_frame_set_title(frame_, title.c_str());
  libdecor_frame_set_app_id(frame_, title.c_str());
  set_size_limits(!full_screen);
  if (full_screen) libdecor_frame_set_fullscreen(frame_, nullptr);
  return true;
}

// libdecor 0.1 loads its plugins at its start whatever the compositor
// answers, so where no plugin is wanted it is pointed at a folder without
// any for its start, and tells of that on standard error.
libdecor* wayland_frame::new_context(wl_display* display, bool title_bar_plugin) {
  const standard_error_muted muted;
  if (title_bar_plugin) return libdecor_new(display, &context_listener);
  const char* const set = std::getenv(plugin_folder_variable);
  const std::optional<std::string> plugin_folder =
      set == nullptr ? std::nullopt : std::optional<std::string>(set);
  setenv(plugin_folder_variable, no_plugin_folder, 1);
  libdecor* const context = libdecor_new(display, &context_listener);
  if (plugin_folder) {
    setenv(plugin_folder_variable, plugin_folder->c_str(), 1);
  } else {
    unsetenv(plugin_folder_variable);
  }
  return context;
}

void wayland_frame::release() {
  if (frame_ != nullptr) libdecor_frame_unref(frame_);
  if (context_ != nullptr) libdecor_unref(context_);
  frame_ = nullptr;
  context_ = nullptr;
  decorated_frame = nullptr;
}

// Fixed, the window can be neither larger nor smaller; full screen lifts
// both limits. The window stays resizable for libdecor: one that is not has
// its limits set to its current size, which would hold in full screen too.
void wayland_frame::set_size_limits(bool fixed) {
  const int width = fixed ? screen_width : 0;
  const int height = fixed ? screen_height : 0;
  libdecor_frame_set_min_content_size(frame_, width, height);
  libdecor_frame_set_max_content_size(frame_, width, height);
}

// A window's size is its own whatever the compositor configures (0 x 0
// included); in full screen and maximised it is the compositor's, or the
// last one it gave.
void wayland_frame::configure(libdecor_configuration* configuration) {
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  libdecor_configuration_get_window_state(configuration, &state);
  const bool full_screen = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
  const bool maximised = (state & LIBDECOR_WINDOW_STATE_MAXIMIZED) != 0;
  int width = 0;
  int height = 0;
  if (libdecor_configuration_get_content_size(configuration, frame_, &width, &height) &&
      width > 0 && height > 0) {
    configuration_.covering_width = width;
    configuration_.covering_height = height;
  }
  configuration_.covering = full_screen || maximised;
  if (full_screen != full_screen_) {
    full_screen_ = full_screen;
    full_screen_changed_ = true;
    set_size_limits(!full_screen);
  }
  libdecor_state* const size = libdecor_state_new(configuration_.width(), configuration_.height());
  libdecor_frame_commit(frame_, size, configuration);
  libdecor_state_free(size);
  // libdecor's answer and the title bar it has drawn anew take effect with
  // the window's next commit. Until then weston shows the title bar's
  // buffers that libdecor has already destroyed, black where it had not
  // yet taken their pixels.
  configure_taken_ = true;
  // A maximise, where the compositor offers one for a window of one size,
  // gives back the window as it was.
  restore_due_ = maximised && !full_screen;
  configured_ = true;
}

void wayland_frame::undo_any_maximise() {
  if (!std::exchange(restore_due_, false)) return;
  libdecor_frame_unset_maximized(frame_);
}

// In full screen libdecor only hides the title bar's surfaces, and weston
// takes the keyboard from a hidden surface to give it to nobody; a frame
// that is not visible has no such surfaces. Where the window itself has the
// keyboard, the frame stays.
bool wayland_frame::switch_full_screen(bool wanted, bool window_has_keyboard) {
  set_size_limits(!wanted);
  if (wanted) {
    // libdecor tells the compositor of limits with a commit of the window,
    // which take effect with the surface's; mutter keeps a full-screen
    // window within them.
    libdecor_state* const size = libdecor_state_new(screen_width, screen_height);
    libdecor_frame_commit(frame_, size, nullptr);
    libdecor_state_free(size);
    wl_surface_commit(surface_);
    hide_for_full_screen(window_has_keyboard);
    libdecor_frame_set_fullscreen(frame_, nullptr);
  } else {
    libdecor_frame_unset_fullscreen(frame_);
    show_after_full_screen();
  }
  full_screen_ = wanted;
  return full_screen_;
}

void wayland_frame::follow_full_screen(bool window_has_keyboard) {
  if (full_screen_) {
    hide_for_full_screen(window_has_keyboard);
  } else {
    show_after_full_screen();
  }
}

void wayland_frame::hide_for_full_screen(bool window_has_keyboard) {
  hidden_ = !window_has_keyboard;
  if (hidden_) libdecor_frame_set_visibility(frame_, false);
}

void wayland_frame::show_after_full_screen() {
  if (std::exchange(hidden_, false)) libdecor_frame_set_visibility(frame_, true);
}

}  // namespace sigdots
