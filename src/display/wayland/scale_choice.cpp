#include "display/wayland/scale_choice.hpp"

#include <algorithm>

namespace sigdots {

// At a fractional scale that it does not tell, the compositor gives the
// whole scale above it (2 for 1.5, as sway 1.7 does) and shrinks the
// buffer; one that picks the nearest pixels, as sway's pixman renderer
// does, keeps at least one physical pixel of each picture pixel, which
// covers 1.5 of them, and shows no colour that the picture does not have.
surface_scale scale_of(std::uint32_t told_in_120ths, std::span<const output_scale_seen> outputs) {
  if (told_in_120ths > 0) return {static_cast<int>(told_in_120ths), true};
  const bool on_any = std::ranges::any_of(outputs, &output_scale_seen::window_on);
  int scale = 1;
  for (const output_scale_seen& each : outputs) {
    if (each.window_on || !on_any) scale = std::max(scale, each.scale);
  }
  return {scale * scale_denominator, false};
}

}  // namespace sigdots
