/*
 * Asks the server for the root's size, its monitors and a point, and takes the answers later
 * without holding up the caller. ask() sends the point's question last and answered() polls for
 * that one alone: the server answers in order, so once it is in, the others are too. Each full set
 * of answers rebuilds the layout, in which only the window's size, set by take_desktop_scale(), is
 * carried over. is_screen_change() depends on the first ask() having found out whether there is
 * RandR.
 */
#include "display/x11/screen_geometry.hpp"

#include <xcb/xcbext.h>

#include <vector>

#include "display/x11/protocol_units.hpp"
#include "display/x11/replies.hpp"

namespace sigdots {
namespace {

// RandR's monitors came with its version 1.5.
constexpr std::uint32_t randr_major_version = 1;
constexpr std::uint32_t randr_monitors_minor_version = 5;

// The most of the root's resources that is read, in 4-byte units: a
// desktop's settings fill a few kilobytes.
constexpr std::uint32_t resources_read_units = 256 * 1024;

// Changes of a CRTC are watched as well, since a monitor can move or change its mode while the
// screen keeps its size.
constexpr std::uint16_t screen_change_events =
    XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE;

std::vector<x11_monitor> monitors_of(const xcb_randr_get_monitors_reply_t& reply) {
  std::vector<x11_monitor> monitors;
  // Each entry is followed by its own list of outputs and so varies in length; only the iterator
  // can step to the next.
  for (auto listed = xcb_randr_get_monitors_monitors_iterator(&reply); listed.rem > 0;
       xcb_randr_monitor_info_next(&listed)) {
    const xcb_randr_monitor_info_t& monitor = *listed.data;
    monitors.push_back(
        {{monitor.x, monitor.y, monitor.width, monitor.height}, monitor.primary != 0});
  }
  return monitors;
}

}  // namespace

x11_screen_geometry::x11_screen_geometry(xcb_connection_t* connection, const xcb_screen_t& screen)
    : connection_(connection), root_(screen.root) {
  // Neither monitors nor a point are known yet, so the first layout rests on the set-up's size
  // alone.
  const x11_screen_area area =
      screen_area_of(root_, screen.width_in_pixels, screen.height_in_pixels, {}, std::nullopt);
  layout_ = {area, largest_monitor_scale(area, {})};
}

void x11_screen_geometry::ask_desktop_scale() {
  // The 0 after the connection leaves the property in place, as other clients read it too.
  resources_query_ = xcb_get_property(connection_, 0, root_, XCB_ATOM_RESOURCE_MANAGER,
                                      XCB_ATOM_STRING, 0, resources_read_units);
}

void x11_screen_geometry::take_desktop_scale() {
  if (!resources_query_) return;
  // This waits if the answer is not in yet. A refusal gives null, and the window's size is then
  // worked out without a dpi.
  const x11_reply_ptr<xcb_get_property_reply_t> resources{
      xcb_get_property_reply(connection_, *resources_query_, nullptr)};
  resources_query_.reset();
  std::optional<x11_dpi_thousandths> dpi;
  // Format 8 means that the length counts bytes. It bounds the text, which need not end in a zero.
  if (resources && resources->format == 8 && resources->type == XCB_ATOM_STRING) {
    dpi = xft_dpi_in({static_cast<const char*>(xcb_get_property_value(resources.get())),
                      static_cast<std::size_t>(xcb_get_property_value_length(resources.get()))});
  }
  layout_.area.window = window_size_at(dpi);
}

// Only the latest question's answers count. Without RandR the set-up's
// size is the screen's until the root says otherwise (root_events(), which
// the window selects among what it watches there), and the open waits for
// nothing.
void x11_screen_geometry::ask(const std::optional<x11_window_extent>& window) {
  if (!asked_before_) {
    asked_before_ = true;
    // This data stays libxcb's own and must not be freed, unlike the replies.
    const xcb_query_extension_reply_t* const randr =
        xcb_get_extension_data(connection_, &xcb_randr_id);
    if (randr != nullptr && randr->present != 0) {
      randr_first_event_ = randr->first_event;
      version_query_ =
          xcb_randr_query_version(connection_, randr_major_version, randr_monitors_minor_version);
      xcb_randr_select_input(connection_, root_, screen_change_events);
    } else {
      // No point is asked for here, so answered() has nothing to give after this first call. Later
      // calls pass the block by and ask for size and point even without RandR.
      return;
    }
  }
  // Answers to an overtaken question would otherwise stay queued in libxcb, as nobody fetches
  // them. The version's question is kept: it is sent only once, and its answer still counts.
  if (size_query_) xcb_discard_reply(connection_, size_query_->sequence);
  if (monitors_query_) xcb_discard_reply(connection_, monitors_query_->sequence);
  if (point_query_) xcb_discard_reply(connection_, *point_query_);
  size_query_ = xcb_get_geometry(connection_, root_);
  monitors_query_.reset();
  // The first time, the version is still unknown, so the monitors are asked for on the chance;
  // answered() ignores them if the version turns out too old.
  if (version_query_ || monitors_known_) {
    monitors_query_ = xcb_randr_get_monitors(connection_, root_, 1);
  }
  point_of_window_ = window.has_value();
  // Both kinds of question are kept as a bare sequence number, so point_of_window_ has to record
  // which type of reply will come. Nothing may be asked after this one within the set.
  point_query_ = window ? xcb_translate_coordinates(connection_, window->window, root_,
                                                    static_cast<std::int16_t>(window->width / 2),
                                                    static_cast<std::int16_t>(window->height / 2))
                              .sequence
                        : xcb_query_pointer(connection_, root_).sequence;
}

// The point's answer, or nothing where the question was refused (a window
// that is gone) or the point is on another screen.
std::optional<x11_screen_point> x11_screen_geometry::point_of(void* answer) const {
  if (answer == nullptr) return std::nullopt;
  // The answer is owned from here on and freed on each way out.
  if (point_of_window_) {
    const x11_reply_ptr<xcb_translate_coordinates_reply_t> translated{
        static_cast<xcb_translate_coordinates_reply_t*>(answer)};
    if (translated->same_screen == 0) return std::nullopt;
    return x11_screen_point{translated->dst_x, translated->dst_y};
  }
  const x11_reply_ptr<xcb_query_pointer_reply_t> pointer{
      static_cast<xcb_query_pointer_reply_t*>(answer)};
  if (pointer->same_screen == 0) return std::nullopt;
  return x11_screen_point{pointer->root_x, pointer->root_y};
}

std::optional<x11_screen_layout> x11_screen_geometry::answered() {
  if (!point_query_) return std::nullopt;
  void* point_answer = nullptr;
  xcb_generic_error_t* point_error = nullptr;
  // 0 means still outstanding. A refusal also ends the wait, with a null answer and so no point.
  if (xcb_poll_for_reply(connection_, *point_query_, &point_answer, &point_error) == 0) {
    return std::nullopt;
  }
  point_query_.reset();
  const x11_reply_ptr<xcb_generic_error_t> point_refusal{point_error};
  const std::optional<x11_screen_point> point = point_of(point_answer);

  // Everything below was answered before the point's question.
  if (version_query_) {
    const x11_reply_ptr<xcb_randr_query_version_reply_t> version{
        xcb_randr_query_version_reply(connection_, *version_query_, nullptr)};
    version_query_.reset();
    // Settled before the monitors are looked at below: 1.4 is too old, 1.5 and 2.0 will do.
    // Without a reply it stays false, and later calls no longer ask for monitors.
    monitors_known_ =
        version != nullptr && (version->major_version > randr_major_version ||
                               (version->major_version == randr_major_version &&
                                version->minor_version >= randr_monitors_minor_version));
  }
  std::vector<x11_monitor> monitors;
  if (monitors_query_) {
    const x11_reply_ptr<xcb_randr_get_monitors_reply_t> listed{
        xcb_randr_get_monitors_reply(connection_, *monitors_query_, nullptr)};
    monitors_query_.reset();
    if (listed && monitors_known_) monitors = monitors_of(*listed);
  }
  // Starting from the last layout keeps the former size where the question for it was refused.
  x11_screen_area area = layout_.area;
  if (size_query_) {
    const x11_reply_ptr<xcb_get_geometry_reply_t> size{
        xcb_get_geometry_reply(connection_, *size_query_, nullptr)};
    size_query_.reset();
    if (size) {
      area.width = size->width;
      area.height = size->height;
    }
  }
  area = screen_area_of(root_, area.width, area.height, monitors, point);
  // The desktop's scale is not among these answers, so the window's size must be brought over from
  // the layout before.
  area.window = layout_.area.window;
  layout_ = {area, largest_monitor_scale(area, monitors)};
  return layout_;
}

bool x11_screen_geometry::is_screen_change(const xcb_generic_event_t& event) const {
  const std::uint8_t type = event.response_type & x11_event_type_mask;
  // The server hands out RandR's event codes at run time, so they are offsets from its first: with
  // a first code of 89, these are 89 and 90. Without RandR the window's own ConfigureNotify has
  // the same type, hence the check for the root.
  return randr_first_event_
             ? type == *randr_first_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                   type == *randr_first_event_ + XCB_RANDR_NOTIFY
             : type == XCB_CONFIGURE_NOTIFY &&
                   reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == root_;
}

}  // namespace sigdots
