#pragma once

// The picture drawn at a size of its own, by nearest neighbour: each target
// pixel takes the picture pixel whose area holds the target pixel's centre.
// At a whole scale every picture pixel becomes a uniform block; at a
// fractional one, blocks of the two nearest whole sizes. Either way the
// target holds only the picture's own colours, never a blend.

#include <vector>

namespace sigdots {

// Where a target pixel lies outside the picture.
inline constexpr int outside_picture = -1;

// For each of `target_length` pixels from 0 on, the one of the
// `source_length` picture pixels that it shows, where the picture covers
// `picture_length` target pixels from `start` on; outside_picture elsewhere.
std::vector<int> nearest_source_pixels(int target_length, int start, int picture_length,
                                       int source_length);

// `length` * numerator / denominator, rounded half away from zero, as a
// desktop rounds a length at a fractional scale. All three are positive.
int scaled_length(int length, long long numerator, long long denominator);

}  // namespace sigdots
