#include "display/wayland/compositor_offer.hpp"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace sigdots {
namespace {

constexpr std::string_view decoration_manager_interface = "zxdg_decoration_manager_v1";

struct globals_seen {
  bool compositor = false;
  bool shm = false;
  bool seat = false;
  bool decorations = false;
};

constexpr wl_registry_listener registry_listener{
    [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
      auto& seen = *static_cast<globals_seen*>(data);
      const std::string_view name = interface;
      seen.compositor = seen.compositor || name == wl_compositor_interface.name;
      seen.shm = seen.shm || name == wl_shm_interface.name;
      seen.seat = seen.seat || name == wl_seat_interface.name;
      seen.decorations = seen.decorations || name == decoration_manager_interface;
    },
    [](void*, wl_registry*, std::uint32_t) {}};

// libdecor loads every shared object of the folder that it can.
bool holds_plugin(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() == ".so") return true;
  }
  return false;
}

}  // namespace

std::optional<compositor_offer> offer_of(wl_display* display) {
  globals_seen seen;
  wl_registry* const registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &seen);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  if (!answered) return std::nullopt;
  return compositor_offer{.window_possible = seen.compositor && seen.shm && seen.seat,
                          .decorations = seen.decorations};
}

bool title_bar_plugin_found() {
  const char* const set = std::getenv("LIBDECOR_PLUGIN_DIR");
  return holds_plugin(set != nullptr ? set : SIGDOTS_LIBDECOR_PLUGIN_FOLDER);
}

}  // namespace sigdots
