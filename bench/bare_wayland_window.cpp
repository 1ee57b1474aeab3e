// The least a Wayland client does to show one 640x480 picture: an xdg-shell
// toplevel and, at its first configure, one wl_shm buffer with the picture
// from the file picture.bgrx in the working directory, attached and
// committed; then it waits until it is ended. wayland_first_picture.sh times
// it beside sigdots, as the floor that the compositor sets.
//
// Usage: bare_wayland_window (in the folder that holds picture.bgrx)
// Exit code 1 with a message when the picture or the compositor is missing.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "picture_file.hpp"
#include "xdg-shell-client-protocol.h"

namespace {

using sigdots::bench::picture_height;
using sigdots::bench::picture_size;
using sigdots::bench::picture_stride;
using sigdots::bench::picture_width;

constexpr char title[] = "bare_wayland_window";
constexpr std::uint32_t compositor_version = 4;
constexpr std::uint32_t shm_version = 1;
constexpr std::uint32_t wm_base_version = 1;

struct client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  bool attached = false;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
  auto& self = *static_cast<client*>(data);
  const std::string_view offered = interface;
  if (offered == wl_compositor_interface.name) {
    self.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, compositor_version));
  } else if (offered == wl_shm_interface.name) {
    self.shm =
        static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, shm_version));
  } else if (offered == xdg_wm_base_interface.name) {
    self.wm_base = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry, name, &xdg_wm_base_interface, wm_base_version));
  }
}
void on_global_remove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
const wl_registry_listener registry_listener{on_global, on_global_remove};

void on_ping(void* /*data*/, xdg_wm_base* wm_base, std::uint32_t serial) {
  xdg_wm_base_pong(wm_base, serial);
}
const xdg_wm_base_listener wm_base_listener{on_ping};

// The buffer goes with the first configure. Each later one is answered with
// a commit too: sway holds the placing of a new window until the client has
// committed after its configure.
void on_surface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto& self = *static_cast<client*>(data);
  xdg_surface_ack_configure(surface, serial);
  if (!self.attached) {
    wl_surface_attach(self.surface, self.buffer, 0, 0);
    wl_surface_damage(self.surface, 0, 0, picture_width, picture_height);
    self.attached = true;
  }
  wl_surface_commit(self.surface);
}
const xdg_surface_listener surface_listener{on_surface_configure};

void on_toplevel_configure(void* /*data*/, xdg_toplevel* /*toplevel*/, std::int32_t /*width*/,
                           std::int32_t /*height*/, wl_array* /*states*/) {}
void on_toplevel_close(void* /*data*/, xdg_toplevel* /*toplevel*/) {}
// The bounds and the capabilities come only from later versions than the one
// bound.
const xdg_toplevel_listener toplevel_listener{on_toplevel_configure, on_toplevel_close, nullptr,
                                              nullptr};

// The picture in a shared-memory buffer; nullptr when there is no memory.
wl_buffer* picture_buffer(wl_shm* shm, const std::vector<std::uint8_t>& picture) {
  const int memory = memfd_create(title, MFD_CLOEXEC);
  if (memory < 0 || ftruncate(memory, static_cast<off_t>(picture_size)) != 0) return nullptr;
  void* const pixels = mmap(nullptr, picture_size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  if (pixels == MAP_FAILED) return nullptr;
  std::memcpy(pixels, picture.data(), picture_size);
  munmap(pixels, picture_size);
  wl_shm_pool* const pool =
      wl_shm_create_pool(shm, memory, static_cast<std::int32_t>(picture_size));
  wl_buffer* const buffer =
      wl_shm_pool_create_buffer(pool, 0, picture_width, picture_height,
                                static_cast<std::int32_t>(picture_stride), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(memory);
  return buffer;
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> picture =
      sigdots::bench::read_picture_file(sigdots::bench::picture_file_name);
  if (picture.empty()) {
    std::fprintf(stderr, "bare_wayland_window: no 640x480 picture in %s\n",
                 sigdots::bench::picture_file_name);
    return 1;
  }
  wl_display* const display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bare_wayland_window: no Wayland compositor\n");
    return 1;
  }
  client self;
  wl_registry* const registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &self);
  wl_display_roundtrip(display);
  if (self.compositor == nullptr || self.shm == nullptr || self.wm_base == nullptr) {
    std::fprintf(stderr, "bare_wayland_window: the compositor offers no xdg-shell or wl_shm\n");
    return 1;
  }
  self.buffer = picture_buffer(self.shm, picture);
  if (self.buffer == nullptr) {
    std::fprintf(stderr, "bare_wayland_window: no shared memory for the picture\n");
    return 1;
  }
  xdg_wm_base_add_listener(self.wm_base, &wm_base_listener, nullptr);
  self.surface = wl_compositor_create_surface(self.compositor);
  xdg_surface* const surface = xdg_wm_base_get_xdg_surface(self.wm_base, self.surface);
  xdg_surface_add_listener(surface, &surface_listener, &self);
  xdg_toplevel* const toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, nullptr);
  xdg_toplevel_set_title(toplevel, title);
  // A fixed size, as sigdots's window has: sway floats such a window.
  xdg_toplevel_set_min_size(toplevel, picture_width, picture_height);
  xdg_toplevel_set_max_size(toplevel, picture_width, picture_height);
  wl_surface_commit(self.surface);
  while (wl_display_dispatch(display) >= 0) {
  }
  wl_display_disconnect(display);
  return 0;
}
