#include "display/full_screen_placement.hpp"

#include <algorithm>

#include "display/screen.hpp"

namespace sigdots {

picture_placement full_screen_placement(int display_width, int display_height) {
  const int scale =
      std::max(1, std::min(display_width / screen_width, display_height / screen_height));
  return centred_placement(display_width, display_height, scale);
}

// The division rounds towards zero, so an odd difference in size puts the
// odd column or row on the right or at the bottom: as a margin where the
// display is larger, as the part cut off where it is smaller.
picture_placement centred_placement(int display_width, int display_height, int scale) {
  return {scale, (display_width - screen_width * scale) / 2,
          (display_height - screen_height * scale) / 2};
}

}  // namespace sigdots
