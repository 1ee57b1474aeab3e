#pragma once

// A private Wayland desktop that draws into a window of its own private
// Xvfb, as a user's desktop draws on a screen: weston on its x11 backend,
// mutter nested or KWin on its X11 backend, chosen by SIGDOTS_E2E_COMPOSITOR
// (weston when it is not set). The program gets no X display unless a test
// hands it that Xvfb's, as a desktop session with Xwayland does. Input goes
// through XTEST into the compositor's window, pixels are read back from it,
// and what the program tells the compositor comes from the compositor's own
// protocol log (libwayland's WAYLAND_DEBUG=server).
//
// With "_undecorated" after the name (weston_undecorated), libdecor's
// plugins are out of the program's reach (LIBDECOR_PLUGIN_DIR names an empty
// folder): where the compositor draws no title bar, the window has none.
// With "_client_side" (kwin_client_side), a compositor that draws title bars
// has its own switched off, and answers xdg-decoration's question with
// client_side; with both (kwin_client_side_undecorated), neither the
// compositor nor the program draws a title bar. With "_scale_" and a
// number (weston_scale_2, kwin_scale_1.5), the output has that scale: the
// compositor's window on the X server is as many times as large both ways.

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

// A row of the table of compositors (nested_compositor.cpp).
struct compositor_entry;

class nested_compositor_session {
 public:
  nested_compositor_session();
  ~nested_compositor_session();
  nested_compositor_session(const nested_compositor_session&) = delete;
  nested_compositor_session& operator=(const nested_compositor_session&) = delete;

  const std::string& compositor_name() const { return name_; }
  // libdecor's plugins are within the program's reach.
  bool decorated() const { return decorated_; }
  // The compositor offers xdg-decoration, through which it draws title bars.
  bool offers_decorations() const;
  // It answers, through xdg-decoration, that it draws the title bar itself.
  bool compositor_draws_title_bar() const;
  // The title bar above the window is libdecor's, drawn by the program.
  bool program_draws_title_bar() const;
  // Alt+F4 asks the window with the keyboard to close.
  bool closes_on_alt_f4() const;
  // Where no window is, the output is black, as the plot's background.
  bool black_background() const;
  double scale() const { return scale_; }
  bool whole_scale() const { return scale_ == static_cast<int>(scale_); }
  // A length of the compositor's clients in the output's physical pixels.
  int physical(int length) const { return static_cast<int>(length * scale_); }
  // The X display that the compositor draws on.
  const std::string& x_display_name() const { return display_name_; }
  // The titles of the windows shown on that display beside the compositor's.
  std::vector<std::string> x_window_titles() const;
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
  // Null for a name not in the table.
  const compositor_entry* entry_ = nullptr;
  bool decorated_ = true;
  bool client_side_ = false;
  std::string scale_text_ = "1";
  double scale_ = 1;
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
rgb_image without_pointer_corner(const rgb_image& expected, const rgb_image& seen, double scale);

// Where the window shows `picture` whole and unscaled on `output`, if it
// does.
std::optional<client_area> find_picture(const rgb_image& output, const rgb_image& picture);

// Where the window shows `picture` on `output` at the fractional `scale`,
// each picture pixel in the physical pixel under its centre, if it does:
// the window stands at a whole position of the compositor's clients' pixels,
// which the area gives in physical ones.
std::optional<client_area> find_sampled_picture(const rgb_image& output, const rgb_image& picture,
                                                double scale);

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

// The size (width, height) of every shared-memory buffer made in `log`, the
// title bar's among them, in order.
std::vector<std::pair<int, int>> buffer_sizes_given(const std::string& log);

// The titles that the program gave its window in `log`, in order.
std::vector<std::string> titles_given(const std::string& log);

}  // namespace sigdots::e2e
