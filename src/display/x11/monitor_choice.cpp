#include "display/x11/monitor_choice.hpp"

#include <algorithm>

#include "display/full_screen_placement.hpp"
#include "display/screen.hpp"

namespace sigdots {
namespace {

// The part of a monitor that lies on the screen: a server may name a
// monitor of any geometry (xrandr --setmonitor), one turned off keeps its
// entry without a size, and the window belongs on what the screen shows.
std::optional<window_place> on_screen(const window_place& area, const x11_screen_area& screen) {
  const int left = std::max<int>(area.x, 0);
  const int top = std::max<int>(area.y, 0);
  const int right = std::min<int>(area.x + area.width, screen.width);
  const int bottom = std::min<int>(area.y + area.height, screen.height);
  if (right <= left || bottom <= top) return std::nullopt;
  return window_place{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                      static_cast<std::uint16_t>(right - left),
                      static_cast<std::uint16_t>(bottom - top)};
}

bool holds(const window_place& area, x11_screen_point point) {
  return point.x >= area.x && point.y >= area.y && point.x - area.x < area.width &&
         point.y - area.y < area.height;
}

int scale_of(const window_place& area) {
  return full_screen_placement(area.width, area.height).scale;
}

}  // namespace

// A window larger than its monitor overhangs it evenly on both sides.
window_place x11_screen_area::centred_window() const {
  return {static_cast<std::int16_t>(monitor.x + (monitor.width - window.width) / 2),
          static_cast<std::int16_t>(monitor.y + (monitor.height - window.height) / 2),
          static_cast<std::uint16_t>(window.width), static_cast<std::uint16_t>(window.height)};
}

x11_screen_area screen_area_of(xcb_window_t root, std::uint16_t width, std::uint16_t height,
                               std::span<const x11_monitor> monitors,
                               std::optional<x11_screen_point> point) {
  x11_screen_area screen{root, width, height, {0, 0, width, height}};
  std::optional<x11_monitor> chosen;
  for (const x11_monitor& monitor : monitors) {
    const std::optional<window_place> shown = on_screen(monitor.area, screen);
    if (!shown) continue;
    if (point && holds(*shown, *point)) {
      chosen = x11_monitor{*shown, monitor.primary};
      break;
    }
    if (!chosen || (monitor.primary && !chosen->primary)) {
      chosen = x11_monitor{*shown, monitor.primary};
    }
  }
  if (chosen) screen.monitor = chosen->area;
  return screen;
}

int largest_monitor_scale(const x11_screen_area& screen, std::span<const x11_monitor> monitors) {
  int largest = 0;
  for (const x11_monitor& monitor : monitors) {
    if (const std::optional<window_place> shown = on_screen(monitor.area, screen)) {
      largest = std::max(largest, scale_of(*shown));
    }
  }
  return largest > 0 ? largest : scale_of(screen.monitor);
}

}  // namespace sigdots
