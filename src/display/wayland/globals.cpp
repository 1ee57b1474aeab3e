/*
 * Takes in the compositor's globals as the registry announces them. bind starts the listener, and
 * its round trip calls added for each global on offer; added binds what the window uses itself,
 * hands seats and outputs on, and of the shell and the decoration manager notes just name and
 * version, which decoration_answer passes to the probe. Later announcements come through the same
 * listener, so a seat plugged in afterwards is taken too. No destructor calls release: the owner
 * has to, while the connection is still open.
 */
#include "display/wayland/globals.hpp"

#include <string_view>

#include "display/wayland/outputs.hpp"
#include "display/wayland/seats.hpp"
#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace sigdots {
namespace {

// wl_surface.damage_buffer.
constexpr std::uint32_t compositor_version = 4;

// libwayland keeps a pointer to this table, not a copy, so it needs static storage.
constexpr wl_registry_listener registry_listener{
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
      static_cast<wayland_globals*>(data)->added(name, interface, version);
    },
    [](void* data, wl_registry*, std::uint32_t name) {
      static_cast<wayland_globals*>(data)->removed(name);
    }};

}  // namespace

// No seat, no keyboard: a window that no key could end.
bool wayland_globals::bind(wl_display* display) {
  registry_ = wl_display_get_registry(display);
  wl_registry_add_listener(registry_, &registry_listener, this);
  // The compositor announces its globals before it answers the round trip, so the members tested
  // below are settled by then. What a seat or an output bound meanwhile has to say, such as its
  // scale, may still be on its way.
  if (wl_display_roundtrip(display) < 0) return false;
  return compositor_ != nullptr && shm_ != nullptr && !seats_.empty();
}

void wayland_globals::added(std::uint32_t name, const char* interface, std::uint32_t version) {
  const std::string_view offered = interface;
  // A wl_compositor of version 3 is passed over, and bind then returns false; one of version 6 is
  // bound at 4.
  if (offered == wl_compositor_interface.name && compositor_ == nullptr &&
      version >= compositor_version) {
    compositor_ = bind_global<wl_compositor>(registry_, name, wl_compositor_interface, version,
                                             compositor_version);
    // A removal gives this number alone, so it is kept to recognise the loss.
    compositor_name_ = name;
  } else if (offered == wl_shm_interface.name && shm_ == nullptr) {
    shm_ = bind_global<wl_shm>(registry_, name, wl_shm_interface, version, 1);
    shm_name_ = name;
  } else if (offered == wl_seat_interface.name) {
    seats_.add(registry_, name, version);
  } else if (offered == wl_output_interface.name) {
    outputs_.add(registry_, name, version);
  } else if (offered == wp_viewporter_interface.name && viewporter_ == nullptr) {
    viewporter_ = bind_global<wp_viewporter>(registry_, name, wp_viewporter_interface, version, 1);
  } else if (offered == wp_fractional_scale_manager_v1_interface.name &&
             fractional_manager_ == nullptr) {
    fractional_manager_ = bind_global<wp_fractional_scale_manager_v1>(
        registry_, name, wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (offered == xdg_wm_base_interface.name && !shell_) {
    shell_ = offered_global{name, version};
  } else if (offered == zxdg_decoration_manager_v1_interface.name && !decoration_manager_) {
    decoration_manager_ = offered_global{name, version};
  } else if (offered == zwp_idle_inhibit_manager_v1_interface.name && idle_manager_ == nullptr) {
    idle_manager_ = bind_global<zwp_idle_inhibit_manager_v1>(
        registry_, name, zwp_idle_inhibit_manager_v1_interface, version, 1);
  }
}

std::optional<decoration_mode> wayland_globals::decoration_answer(wl_display* display) const {
  if (!shell_ || !decoration_manager_) return std::nullopt;
  return compositor_decoration_mode(display, registry_, compositor_, *shell_, *decoration_manager_);
}

// Without the compositor or shared memory no picture.
void wayland_globals::removed(std::uint32_t name) {
  if (name == compositor_name_ || name == shm_name_) {
    lost_ = true;
    return;
  }
  // A name stands for one global at a time, so the outputs are asked where no seat had it; a name
  // that neither knows changes nothing.
  if (!seats_.remove(name)) outputs_.remove(name);
}

void wayland_globals::release() {
  if (idle_manager_ != nullptr) zwp_idle_inhibit_manager_v1_destroy(idle_manager_);
  if (fractional_manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_manager_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  // Cleared so that a second release finds nothing to destroy.
  idle_manager_ = nullptr;
  fractional_manager_ = nullptr;
  viewporter_ = nullptr;
  shm_ = nullptr;
  compositor_ = nullptr;
  registry_ = nullptr;
}

}  // namespace sigdots
