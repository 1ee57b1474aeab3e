#pragma once

// Numbers of the X protocol itself that several of the layer's units read by.

#include <cstddef>
#include <cstdint>

namespace sigdots {

// Requests and property values are counted in units of 4 bytes.
inline constexpr std::size_t x11_request_unit = 4;
// An event's type, without the bit that says another client sent it.
inline constexpr std::uint8_t x11_event_type_mask = 0x7F;

}  // namespace sigdots
