/*
 * Takes the desktop's scale from resource text to pixels. The text's dpi, held in thousandths,
 * sets the window's size; that size, with the largest scale a monitor allows, then decides where
 * the picture lies and how large its pixmaps must be. No state is kept, so the same window size
 * and largest scale must go to the last two steps for their results to agree.
 */
#include "display/x11/desktop_scale.hpp"

#include <algorithm>
#include <cstddef>

#include "display/full_screen_placement.hpp"
#include "display/picture_sampling.hpp"
#include "display/screen.hpp"

namespace sigdots {
namespace {

constexpr x11_dpi_thousandths largest_dpi_thousandths = 960'000;
constexpr int fraction_digits = 3;
constexpr x11_dpi_thousandths thousandths = 1000;
constexpr int decimal_base = 10;
constexpr std::string_view resource_name = "Xft.dpi";
constexpr std::string_view blanks = " \t";

// A text of blanks alone gives an empty view, which the number reader then refuses.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// "192", "144.5" or "120.": digits, then a full stop and digits, of which
// those past the thousandths are dropped. The bound keeps the sum far from
// overflowing.
std::optional<x11_dpi_thousandths> decimal_thousandths(std::string_view text) {
  x11_dpi_thousandths whole = 0;
  std::size_t position = 0;
  for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
    whole = whole * decimal_base + (text[position] - '0');
    // This bounds whole dots, not thousandths: 960000 times 1000 still fits a 32-bit long. The
    // real limit of 960 is applied in xft_dpi_in.
    if (whole > largest_dpi_thousandths) return std::nullopt;
  }
  const bool has_whole_digits = position > 0;
  x11_dpi_thousandths fraction = 0;
  int fraction_places = 0;
  bool has_fraction_digits = false;
  if (position < text.size() && text[position] == '.') {
    for (++position; position < text.size() && text[position] >= '0' && text[position] <= '9';
         ++position) {
      has_fraction_digits = true;
      // Surplus digits are passed over but still consumed, or the end check below would refuse the
      // number: "144.5679" gives 144567.
      if (fraction_places == fraction_digits) continue;
      fraction = fraction * decimal_base + (text[position] - '0');
      ++fraction_places;
    }
  }
  // Refuses an empty text, a lone ".", a sign and trailing text such as "96dpi"; ".5" passes.
  if (position != text.size() || !(has_whole_digits || has_fraction_digits)) return std::nullopt;
  // Pads to thousandths: "144.5" has fraction 5 after one place, becomes 500, and gives 144500.
  for (; fraction_places < fraction_digits; ++fraction_places) fraction *= decimal_base;
  return whole * thousandths + fraction;
}

}  // namespace

std::optional<x11_dpi_thousandths> xft_dpi_in(std::string_view resources) {
  std::optional<std::string_view> value;
  while (!resources.empty()) {
    // The last line may lack its newline; find then gives npos, which is cut to the text's end.
    const std::size_t end = std::min(resources.find('\n'), resources.size());
    const std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == resource_name) {
      // A later line replaces an earlier one even if its value is malformed; the result is then
      // nothing, not the earlier value.
      value = trimmed(line.substr(colon + 1));
    }
  }
  if (!value) return std::nullopt;
  const std::optional<x11_dpi_thousandths> dpi = decimal_thousandths(*value);
  if (!dpi || *dpi <= 0 || *dpi > largest_dpi_thousandths) return std::nullopt;
  return dpi;
}

// A scale so small that a side rounds to nothing still leaves a window.
x11_picture_size window_size_at(std::optional<x11_dpi_thousandths> dpi) {
  if (!dpi) return {screen_width, screen_height};
  return {std::max(1, scaled_length(screen_width, *dpi, base_dpi_thousandths)),
          std::max(1, scaled_length(screen_height, *dpi, base_dpi_thousandths))};
}

x11_picture_area picture_area_in(int width, int height, bool full_screen, x11_picture_size window,
                                 int largest_scale) {
  // Only an exact match fills the window at a fractional scale, as with 960 x 720 at 144 dpi; one
  // pixel more or less falls to whole-number scales.
  if (!full_screen && width == window.width && height == window.height) {
    return {0, 0, width, height};
  }
  picture_placement placement = full_screen_placement(width, height);
  if (placement.scale > largest_scale) placement = centred_placement(width, height, largest_scale);
  return {placement.left, placement.top, screen_width * placement.scale,
          screen_height * placement.scale};
}

// Each side takes its own maximum: a 960 x 720 window with largest scale 1 gives 960 x 720, with 2
// it gives 1280 x 960.
x11_picture_size largest_picture(x11_picture_size window, int largest_scale) {
  return {std::max(window.width, screen_width * largest_scale),
          std::max(window.height, screen_height * largest_scale)};
}

}  // namespace sigdots
