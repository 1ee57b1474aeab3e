#pragma once

// A private Wayland desktop that draws into a window of its own private
// Xvfb, as a user's desktop draws on a screen: weston on its x11 backend or
// mutter nested, chosen by SIGDOTS_E2E_COMPOSITOR (weston when it is not
// set). The program gets no X display. Input goes through XTEST into the
// compositor's window, pixels are read back from it, and what the program
// tells the compositor comes from the compositor's own protocol log
// (libwayland's WAYLAND_DEBUG=server).
//
// With "_undecorated" after the name (weston_undecorated), libdecor's
// plugins are out of the program's reach (LIBDECOR_PLUGIN_DIR names an empty
// folder): the window has no title bar. With "_scale_2" (weston_scale_2),
// the output has the scale 2: the compositor's window on the X server is
// twice as large both ways.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "picture.hpp"
#include "sigdots_run.hpp"
#include "temporary_directory.hpp"
#include "wayland_compositor.hpp"

// Xlib's own types, whose header's macros would clash with GoogleTest's.
struct _XDisplay;
using x_keysym = unsigned long;
using x_window = unsigned long;

namespace sigdots::e2e {

// In the compositor's clients' pixels.
inline constexpr int nested_output_width = 1024;
inline constexpr int nested_output_height = 768;
// libdecor's title bar, above the client area, and its buttons from the
// right-hand end: close, maximise, minimise.
inline constexpr int title_bar_height = 24;
inline constexpr int title_button_pitch = 32;

// Where the program's client area stands on the output.
struct client_area {
  int x = 0;
  int y = 0;
};

class nested_compositor_session {
 public:
  nested_compositor_session();
  ~nested_compositor_session();
  nested_compositor_session(const nested_compositor_session&) = delete;
  nested_compositor_session& operator=(const nested_compositor_session&) = delete;

  const std::string& compositor_name() const { return name_; }
  bool decorated() const { return decorated_; }
  int scale() const { return scale_; }
  bool ready() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // False where the compositor is not installed.
  bool compositor_found() const { return compositor_found_; }

  const desktop_access& access() const { return access_; }

  // The compositor's whole output, in its physical pixels.
  std::optional<rgb_image> capture() const;

  // Presses the keys in order and releases them in reverse, as one chord.
  bool press_keys(std::span<const x_keysym> chord) const;
  // After each click or drag the pointer rests in the output's top left
  // corner, within pointer_corner, out of the pictures' way.
  void click(int x, int y) const;
  // Moves the pointer with the first button held, and the keys `held` held,
  // from one point to the other in steps.
  void drag(int from_x, int from_y, int to_x, int to_y, std::span<const x_keysym> held = {}) const;

  // Kills the compositor (SIGKILL), as a desktop that crashes; true once it
  // has gone.
  bool kill_compositor();
  bool compositor_killed() const { return compositor_ && compositor_->process().has_ended(); }

  // What the compositor has logged of its clients' requests and events so
  // far.
  std::string protocol_log() const;

 private:
  bool start_server();
  bool start_compositor();
  void move_to(int x, int y) const;
  void press_button(bool pressed) const;
  void press_key(x_keysym key, bool pressed) const;
  void park_pointer() const;

  std::string name_;
  bool decorated_ = true;
  int scale_ = 1;
  bool compositor_found_ = true;
  test_support::child_process server_;
  _XDisplay* display_ = nullptr;
  std::string display_name_;
  x_window output_ = 0;
  test_support::temporary_directory empty_plugin_folder_;
  std::optional<wayland_compositor> compositor_;
  test_support::child_process session_bus_;
  desktop_access access_;
  std::string failure_;
};

// The square at the top left corner of the output where the parked pointer
// shows, in the compositor's clients' pixels.
inline constexpr int pointer_corner = 32;

// `expected` with the pointer's corner, at the output's `scale`, taken from
// `seen`.
rgb_image without_pointer_corner(const rgb_image& expected, const rgb_image& seen, int scale);

// Where the window shows `picture` whole and unscaled on `output`, if it
// does.
std::optional<client_area> find_picture(const rgb_image& output, const rgb_image& picture);

// Whether what surrounds `picture` at `area` is no part of a larger client
// area, which would show black around the picture.
bool picture_fills_client_area(const rgb_image& output, const rgb_image& picture, client_area area);

// Every window size (width, height) that the program gave the compositor
// in `log`, in order.
std::vector<std::pair<int, int>> window_sizes_given(const std::string& log);

// Whether the program committed its window's surface after its last
// acknowledgement of a configure in `log`: the compositor takes what the
// acknowledgement answers, the title bar's new buffers among it, only with
// that commit.
bool last_configure_committed(const std::string& log);

// The titles that the program gave its window in `log`, in order.
std::vector<std::string> titles_given(const std::string& log);

}  // namespace sigdots::e2e
