#pragma once

// The scale that the window's buffer is drawn at, from what the compositor
// has told: its fractional scale where it tells one, otherwise the largest
// whole scale of the outputs that the window is on, or, before it is on
// any, of all outputs, so that the first picture has its scale.

#include <cstdint>
#include <span>

#include "display/wayland/surface_picture.hpp"

namespace sigdots {

struct output_scale_seen {
  // wl_output.scale; 1 until the output has said.
  int scale = 1;
  bool window_on = false;
};

// `told_in_120ths` is wp_fractional_scale_v1's preferred scale, 0 where it
// has told none or the compositor has no such protocol.
surface_scale scale_of(std::uint32_t told_in_120ths, std::span<const output_scale_seen> outputs);

}  // namespace sigdots
