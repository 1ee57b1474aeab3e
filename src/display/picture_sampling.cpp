/*
 * Works in whole numbers throughout, with both sides of each division doubled to hold the halves.
 */
#include "display/picture_sampling.hpp"

#include <algorithm>
#include <cstddef>

namespace sigdots {

std::vector<int> nearest_source_pixels(int target_length, int start, int picture_length,
                                       int source_length) {
  std::vector<int> sources(static_cast<std::size_t>(std::max(target_length, 0)), outside_picture);
  for (int target = 0; target < target_length; ++target) {
    // With start 0 and 2 source pixels over 3 target pixels, the targets take 2 / 6 = 0, 6 / 6 = 1
    // and 10 / 6 = 1.
    const long long within = target - start;
    if (within < 0 || within >= picture_length) continue;
    // The pixel's centre, (within + 1/2) / picture_length of the way along.
    sources[static_cast<std::size_t>(target)] =
        static_cast<int>((2 * within + 1) * source_length / (2LL * picture_length));
  }
  return sources;
}

int scaled_length(int length, long long numerator, long long denominator) {
  // 5 at 3/2 gives (30 + 2) / 4 = 8, from 7.5.
  return static_cast<int>((length * numerator * 2 + denominator) / (2 * denominator));
}

}  // namespace sigdots
