#include "display/rasterizer.hpp"
// placeholder, replaced by the rendering work
namespace sigdots {
std::int32_t to_pixel(float) { return off_screen_pixel; }
void draw_line(plot_screen&, float, float, float, float, std::uint32_t) {}
void draw_point(plot_screen&, float, float) {}
void draw_grid(plot_screen&) {}
void plot_samples(plot_screen&, float, std::span<const float>) {}
}  // namespace sigdots
