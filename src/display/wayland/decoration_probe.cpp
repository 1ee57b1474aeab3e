#include "display/wayland/decoration_probe.hpp"

#include <cstdlib>

#include "display/wayland/globals.hpp"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace sigdots {
namespace {

// wlroots sends a new toplevel's first configure once the commit's
// dispatch is over, after the answer to the first round trip.
constexpr int round_trips_for_an_answer = 3;
// Asks libdecor to draw the title bar itself whatever the compositor offers.
constexpr const char* forced_title_bar_variable = "LIBDECOR_FORCE_CSD";

struct probe_answer {
  std::optional<decoration_mode> mode;
  bool configured = false;
};

constexpr xdg_wm_base_listener shell_listener{
    [](void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }};

constexpr xdg_surface_listener surface_listener{[](void* data, xdg_surface*, std::uint32_t) {
  static_cast<probe_answer*>(data)->configured = true;
}};

constexpr zxdg_toplevel_decoration_v1_listener decoration_listener{
    [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
      static_cast<probe_answer*>(data)->mode = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                                                   ? decoration_mode::server_side
                                                   : decoration_mode::client_side;
    }};

}  // namespace

// The toplevel asks for no mode, as libdecor's does not, so the answer is
// the compositor's own choice. It is configured but never given a buffer,
// so it never shows.
std::optional<decoration_mode> compositor_decoration_mode(wl_display* display,
                                                          wl_registry* registry,
                                                          wl_compositor* compositor,
                                                          offered_global shell_offer,
                                                          offered_global manager_offer) {
  const char* const forced = std::getenv(forced_title_bar_variable);
  if (forced != nullptr && std::strtol(forced, nullptr, 10) != 0) return std::nullopt;
  auto* const shell = bind_global<xdg_wm_base>(registry, shell_offer.name, xdg_wm_base_interface,
                                               shell_offer.version, 1);
  xdg_wm_base_add_listener(shell, &shell_listener, nullptr);
  auto* const manager = bind_global<zxdg_decoration_manager_v1>(
      registry, manager_offer.name, zxdg_decoration_manager_v1_interface, manager_offer.version, 1);
  probe_answer answer;
  wl_surface* const surface = wl_compositor_create_surface(compositor);
  xdg_surface* const role = xdg_wm_base_get_xdg_surface(shell, surface);
  xdg_surface_add_listener(role, &surface_listener, &answer);
  xdg_toplevel* const toplevel = xdg_surface_get_toplevel(role);
  zxdg_toplevel_decoration_v1* const decoration =
      zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel);
  zxdg_toplevel_decoration_v1_add_listener(decoration, &decoration_listener, &answer);
  wl_surface_commit(surface);
  bool connected = true;
  for (int trip = 0; trip < round_trips_for_an_answer && connected && !answer.configured; ++trip) {
    connected = wl_display_roundtrip(display) >= 0;
  }
  zxdg_toplevel_decoration_v1_destroy(decoration);
  xdg_toplevel_destroy(toplevel);
  xdg_surface_destroy(role);
  wl_surface_destroy(surface);
  zxdg_decoration_manager_v1_destroy(manager);
  xdg_wm_base_destroy(shell);
  return connected ? answer.mode : std::nullopt;
}

}  // namespace sigdots
