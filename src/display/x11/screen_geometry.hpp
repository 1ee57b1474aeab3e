#pragma once

// The X screen's geometry as the server tells it: the root window's size,
// RandR's monitors (from RandR 1.5 on; a server without them is one
// monitor) and a point on the screen, from which monitor_choice.hpp picks
// the window's monitor: at the open where the pointer is, afterwards the
// window's middle, so that the window keeps its monitor. Asked at the open,
// and again whenever the server tells of a change of the screen (RandR's
// events, or the root's ConfigureNotify where there is no RandR): a laptop
// docked to a larger monitor, a monitor added, moved or turned off. The
// desktop's scale (desktop_scale.hpp), which sets the window's size in the
// screen's area, is asked once, among the open's first questions; a later
// change of it leaves the window as it opened.

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <optional>

#include "display/x11/monitor_choice.hpp"

namespace sigdots {

// A window and its size, for the place of its middle.
struct x11_window_extent {
  xcb_window_t window = XCB_NONE;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct x11_screen_layout {
  x11_screen_area area;
  int largest_scale = 1;
};

class x11_screen_geometry {
 public:
  // `screen`: as the connection's set-up describes it; RandR's extension
  // data was prefetched on `connection`.
  x11_screen_geometry(xcb_connection_t* connection, const xcb_screen_t& screen);

  // The screen as last told: as the set-up describes it until the first
  // answer.
  x11_screen_layout layout() const { return layout_; }

  // Asks for the geometry without waiting for the answers, with the middle
  // of `window` where one is given and otherwise the pointer; the first
  // time also for RandR's version and its events of screen changes.
  void ask(const std::optional<x11_window_extent>& window = std::nullopt);
  // The answers once they have all come in, without waiting for them;
  // nothing until then, and nothing where no question is out. A refused
  // question leaves its part as it was.
  std::optional<x11_screen_layout> answered();

  // What the root is to report to the window for the screen's changes: its
  // own size where there is no RandR. Known after the first question.
  std::uint32_t root_events() const {
    return randr_first_event_ ? 0 : XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  }

  // Asks for the root's resources without waiting for the answer: among
  // the open's first questions, whose wait brings it in.
  void ask_desktop_scale();
  // The answer, once it is in, as the window's size in the layout; a
  // refused question, or resources without a scale, leave 640x480.
  void take_desktop_scale();

  // Whether `event` tells of a change of the screen.
  bool is_screen_change(const xcb_generic_event_t& event) const;

 private:
  std::optional<x11_screen_point> point_of(void* answer) const;

  xcb_connection_t* const connection_;
  const xcb_window_t root_;
  x11_screen_layout layout_;
  std::optional<xcb_get_property_cookie_t> resources_query_;
  bool asked_before_ = false;
  // RandR's first event code where the server has RandR.
  std::optional<std::uint8_t> randr_first_event_;
  std::optional<xcb_randr_query_version_cookie_t> version_query_;
  bool monitors_known_ = false;
  std::optional<xcb_get_geometry_cookie_t> size_query_;
  std::optional<xcb_randr_get_monitors_cookie_t> monitors_query_;
  // The question for the point goes last, so that its answer comes after
  // all the others: the pointer's, or where the window's middle is.
  std::optional<unsigned int> point_query_;
  bool point_of_window_ = false;
};

}  // namespace sigdots
