#pragma once

// Values compare by their bits, so that -0 differs from 0 and a value one
// unit off in the last place fails; any two NaNs of the same sign match.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sigdots {

inline bool same_value(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

inline std::string describe(float value) {
  char text[48] = {};
  std::snprintf(text, sizeof text, "%.9g (%a)", static_cast<double>(value),
                static_cast<double>(value));
  return text;
}

}  // namespace sigdots
