#pragma once

// X11 and Wayland name a key by the same keysyms, xkbcommon's: each layer
// finds the keysym its window system means, and this gives the key press
// that the key rules see.

#include <cstdint>

#include "display/key_identity.hpp"

namespace sigdots {

key_press keysym_key_press(std::uint32_t keysym, bool alt_held);

}  // namespace sigdots
