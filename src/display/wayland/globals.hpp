#pragma once

// The compositor's globals that the window binds, through one registry:
// those it cannot go on without (the compositor, shared memory, a seat),
// those it uses where they are offered (a viewport, the fractional scale,
// the screen saver held off), and whether the compositor draws title bars
// itself, and how. Seats and outputs, which come and go, are handed on to
// their own units as the registry tells of them.

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "display/wayland/decoration_probe.hpp"

struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zwp_idle_inhibit_manager_v1;

namespace sigdots {

class wayland_seats;
class wayland_outputs;

// A proxy of the version wanted, or of the one offered where that is older.
template <typename proxy>
proxy* bind_global(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
                   std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<proxy*>(
      wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

class wayland_globals {
 public:
  wayland_globals(wayland_seats& seats, wayland_outputs& outputs)
      : seats_(seats), outputs_(outputs) {}
  wayland_globals(const wayland_globals&) = delete;
  wayland_globals& operator=(const wayland_globals&) = delete;

  // Asks for the globals and waits for them: one round trip. False where
  // the connection fails or a global that the window needs is missing.
  bool bind(wl_display* display);
  void release();

  // A global that the window needs has gone.
  bool lost() const { return lost_; }

  wl_compositor* compositor() const { return compositor_; }
  wl_shm* shm() const { return shm_; }
  wp_viewporter* viewporter() const { return viewporter_; }
  wp_fractional_scale_manager_v1* fractional_manager() const { return fractional_manager_; }
  zwp_idle_inhibit_manager_v1* idle_manager() const { return idle_manager_; }
  // The compositor's answer to whether it draws the window's title bar,
  // asked at once; nothing where it offers no xdg-decoration, which
  // libdecor binds itself.
  std::optional<decoration_mode> decoration_answer(wl_display* display) const;

  // From the registry's listener.
  void added(std::uint32_t name, const char* interface, std::uint32_t version);
  void removed(std::uint32_t name);

 private:
  wayland_seats& seats_;
  wayland_outputs& outputs_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  std::uint32_t compositor_name_ = 0;
  wl_shm* shm_ = nullptr;
  std::uint32_t shm_name_ = 0;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
  zwp_idle_inhibit_manager_v1* idle_manager_ = nullptr;
  std::optional<offered_global> shell_;
  std::optional<offered_global> decoration_manager_;
  bool lost_ = false;
};

}  // namespace sigdots
