#pragma once

// The compositor's outputs and the scale each tells. An output is its
// listener's data and stays where it is for as long as it is there, so the
// window keeps pointers to those it is on; it hears of an output's going
// before the output goes.

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <list>

namespace sigdots {

struct wayland_output {
  wl_output* handle = nullptr;
  std::uint32_t name = 0;
  // wl_output.scale; 1 until the output has said.
  int scale = 1;
};

class wayland_outputs {
 public:
  using gone_hook = std::function<void(const wayland_output&)>;

  explicit wayland_outputs(gone_hook before_gone) : before_gone_(std::move(before_gone)) {}
  wayland_outputs(const wayland_outputs&) = delete;
  wayland_outputs& operator=(const wayland_outputs&) = delete;
  ~wayland_outputs() { release(); }

  void add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  bool remove(std::uint32_t name);
  void release();

  // One of these by its proxy, as a surface's enter and leave give it;
  // nothing for an output that another part of the program has bound
  // (libdecor's plugin binds its own).
  const wayland_output* find(const wl_output* handle) const;
  const std::list<wayland_output>& all() const { return outputs_; }

 private:
  gone_hook before_gone_;
  std::list<wayland_output> outputs_;
};

}  // namespace sigdots
