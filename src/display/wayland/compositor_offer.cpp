/*
 * Judges a Wayland display before any window exists, from the globals its registry announces. One
 * round trip fills a record on the caller's stack through the listener; the verdict on the window
 * comes from that record alone. Only when a window is possible is the title bar looked into, first
 * by a search of the plugin folder and then, if that finds none, by a probe over the same
 * registry, which therefore has to outlive it.
 */
#include "display/wayland/compositor_offer.hpp"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "display/wayland/decoration_choice.hpp"
#include "display/wayland/decoration_probe.hpp"
#include "display/wayland/globals.hpp"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace sigdots {
namespace {

struct globals_seen {
  std::optional<offered_global> compositor;
  bool shm = false;
  bool seat = false;
  std::optional<offered_global> shell;
  std::optional<offered_global> decoration_manager;
};

constexpr wl_registry_listener registry_listener{
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
      auto& seen = *static_cast<globals_seen*>(data);
      const std::string_view offered = interface;
      const offered_global global{name, version};
      // The first global of each interface is kept; a later duplicate does not replace its name
      // and version.
      if (offered == wl_compositor_interface.name && !seen.compositor) seen.compositor = global;
      if (offered == xdg_wm_base_interface.name && !seen.shell) seen.shell = global;
      if (offered == zxdg_decoration_manager_v1_interface.name && !seen.decoration_manager) {
        seen.decoration_manager = global;
      }
      seen.shm = seen.shm || offered == wl_shm_interface.name;
      seen.seat = seen.seat || offered == wl_seat_interface.name;
    },
    [](void*, wl_registry*, std::uint32_t) {}};

// The compositor draws the title bar where it answers so; one that offers
// no xdg-decoration leaves it to the program.
bool compositor_draws_title_bar(wl_display* display, wl_registry* registry,
                                const globals_seen& seen) {
  // The compositor global is dereferenced below without a check, so the caller must have
  // established that it was offered.
  if (!seen.shell || !seen.decoration_manager) return false;
  auto* const compositor = bind_global<wl_compositor>(
      registry, seen.compositor->name, wl_compositor_interface, seen.compositor->version, 1);
  const std::optional<decoration_mode> answer = compositor_decoration_mode(
      display, registry, compositor, *seen.shell, *seen.decoration_manager);
  wl_compositor_destroy(compositor);
  // An empty answer compares unequal to server_side, so no reply counts as no title bar.
  return answer == decoration_mode::server_side;
}

// libdecor loads every shared object of the folder that it can.
bool holds_plugin(const std::filesystem::path& folder) {
  std::error_code error;
  // With the error code, a missing or unreadable folder ends the loop instead of throwing, and
  // counts as holding no plugin.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // Only the last suffix counts: "a.so" matches, "a.so.1" has the extension ".1" and does not.
    if (entry->path().extension() == ".so") return true;
  }
  return false;
}

}  // namespace

// With the plugin installed, the common case, the compositor is not asked:
// the window has a title bar whatever it answers.
std::optional<compositor_offer> offer_of(wl_display* display) {
  globals_seen seen;
  wl_registry* const registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &seen);
  // The globals arrive as events during this call; before it, the record is still empty.
  const bool answered = wl_display_roundtrip(display) >= 0;
  if (!answered) {
    wl_registry_destroy(registry);
    return std::nullopt;
  }
  compositor_offer offer{.window_possible = seen.compositor && seen.shm && seen.seat};
  if (offer.window_possible) {
    offer.title_bar_plugin = title_bar_plugin_found();
    offer.title_bar = offer.title_bar_plugin || compositor_draws_title_bar(display, registry, seen);
  }
  wl_registry_destroy(registry);
  return offer;
}

bool title_bar_plugin_found() {
  // A folder set here replaces the built-in one entirely: if it holds no plugin, the other is not
  // searched.
  const char* const set = std::getenv("LIBDECOR_PLUGIN_DIR");
  return holds_plugin(set != nullptr ? set : SIGDOTS_LIBDECOR_PLUGIN_FOLDER);
}

}  // namespace sigdots
