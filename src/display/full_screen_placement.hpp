#pragma once

// Where the 640x480 picture goes on a display of a given size: enlarged by
// the largest whole number that fits the display both ways, so that every
// picture pixel becomes a sharp square, and centred, with black around it.
// A display of the picture's own size, the window's, takes it as it is; one
// smaller than the picture shows its middle, unscaled.

namespace sigdots {

struct picture_placement {
  // Each picture pixel covers scale x scale display pixels.
  int scale;
  // The picture's top-left corner on the display; negative where the display
  // is smaller than the picture.
  int left;
  int top;
  friend bool operator==(const picture_placement&, const picture_placement&) = default;
};

picture_placement full_screen_placement(int display_width, int display_height);

// The picture at `scale`, centred on the display.
picture_placement centred_placement(int display_width, int display_height, int scale);

}  // namespace sigdots
