/*
 * Keeps a list entry for each output from the registry's announcement to its removal, with the
 * scale that the listener writes straight into it. The window looks entries up by proxy through
 * find, and remove calls the hook while the entry is still whole. release drops them all without
 * the hook.
 */
#include "display/wayland/outputs.hpp"

#include <algorithm>

#include "display/wayland/globals.hpp"

namespace sigdots {
namespace {

// wl_output.scale came with version 2, wl_output.release with 3.
constexpr std::uint32_t first_version_with_scale = 2;
constexpr std::uint32_t output_version = 3;

// The last two entries answer events of version 4, which a proxy bound at 3 does not get.
constexpr wl_output_listener output_listener{
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](void*, wl_output*) {},
    [](void* data, wl_output*, std::int32_t scale) {
      static_cast<wayland_output*>(data)->scale = std::max(scale, 1);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {}};

void release_output(wl_output* handle) {
  if (wl_output_get_version(handle) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(handle);
  } else {
    wl_output_destroy(handle);
  }
}

}  // namespace

void wayland_outputs::add(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
  // An output of version 1 is not listed, so find and remove do not know it.
  if (version < first_version_with_scale) return;
  // The entry comes before the proxy, since its address in the list is the listener's data.
  wayland_output& added = outputs_.emplace_back();
  added.handle =
      bind_global<wl_output>(registry, name, wl_output_interface, version, output_version);
  added.name = name;
  wl_output_add_listener(added.handle, &output_listener, &added);
}

bool wayland_outputs::remove(std::uint32_t name) {
  const auto gone = std::ranges::find(outputs_, name, &wayland_output::name);
  if (gone == outputs_.end()) return false;
  // The hook comes first, while pointers to the entry still hold.
  before_gone_(*gone);
  release_output(gone->handle);
  outputs_.erase(gone);
  return true;
}

void wayland_outputs::release() {
  for (const wayland_output& each : outputs_) release_output(each.handle);
  outputs_.clear();
}

const wayland_output* wayland_outputs::find(const wl_output* handle) const {
  const auto found = std::ranges::find(outputs_, handle, &wayland_output::handle);
  return found == outputs_.end() ? nullptr : &*found;
}

}  // namespace sigdots
