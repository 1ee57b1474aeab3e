/*
 * Picks the visual for the window and describes how its pixels are stored. One pass over the
 * screen's depths finds the root's visual and a true-colour one to fall back on. The root's is
 * taken if it is true colour, or if it is PseudoColor and the default colour map can spare enough
 * cells; otherwise the fallback gets a colour map of its own. format_of() and can_pack_into()
 * together rule out visuals that the packing cannot serve.
 */
#include "display/x11/visual_choice.hpp"

#include <algorithm>
#include <cstdint>

#include "display/x11/replies.hpp"

namespace sigdots {
namespace {

// Bits in an image can exceed the depth: depth 24 is commonly stored in 32. The 0 for an unlisted
// depth becomes 0 bytes a pixel, which can_pack_into() refuses.
int bits_per_pixel_of(const xcb_setup_t& setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem > 0;
       xcb_format_next(&formats)) {
    if (formats.data->depth == depth) return formats.data->bits_per_pixel;
  }
  return 0;
}

// Among true-colour visuals other than the root's, 24 bits serve the
// picture best, then the deepest.
int true_colour_preference(std::uint8_t depth) {
  constexpr std::uint8_t best_depth = 24;
  return depth == best_depth ? best_depth + 1 : depth;
}

x11_pixel_format format_of(const xcb_setup_t& setup, const xcb_visualtype_t& visual,
                           std::uint8_t depth) {
  const int bits_per_pixel = bits_per_pixel_of(setup, depth);
  // Every class but true colour counts as mapped here; choose_visual() goes on to accept only
  // PseudoColor among them.
  const bool colour_mapped = visual._class != XCB_VISUAL_CLASS_TRUE_COLOR;
  return {depth,
          bits_per_pixel % 8 == 0 ? bits_per_pixel / 8 : 0,
          colour_mapped ? 0 : visual.red_mask,
          colour_mapped ? 0 : visual.green_mask,
          colour_mapped ? 0 : visual.blue_mask,
          setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST,
          colour_mapped};
}

// Nothing where the server has too few to spare, or answers with another
// number of cells than asked.
std::optional<x11_colour_cells> take_colour_cells(xcb_connection_t* connection,
                                                  const xcb_screen_t& screen) {
  // Cells allocated this way are writable and this client's own, so the palette can be stored in
  // them and changed later. This waits for the server's reply.
  const x11_reply_ptr<xcb_alloc_color_cells_reply_t> cells{xcb_alloc_color_cells_reply(
      connection, xcb_alloc_color_cells(connection, 0, screen.default_colormap, palette_size, 0),
      nullptr)};
  // The count is checked before the copy, which reads palette_size values from the reply whatever
  // its length.
  if (!cells || xcb_alloc_color_cells_pixels_length(cells.get()) != palette_size) {
    return std::nullopt;
  }
  x11_pixel_values values{};
  std::copy_n(xcb_alloc_color_cells_pixels(cells.get()), palette_size, values.begin());
  return x11_colour_cells{screen.default_colormap, values};
}

}  // namespace

std::optional<x11_visual_choice> choose_visual(xcb_connection_t* connection,
                                               const xcb_setup_t& setup,
                                               const xcb_screen_t& screen) {
  const xcb_visualtype_t* root = nullptr;
  const xcb_visualtype_t* other = nullptr;
  std::uint8_t other_depth = 0;
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0;
       xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
         xcb_visualtype_next(&visuals)) {
      const xcb_visualtype_t& visual = *visuals.data;
      if (visual.visual_id == screen.root_visual) {
        root = &visual;
      } else if (visual._class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                 can_pack_into(format_of(setup, visual, depths.data->depth)) &&
                 (other == nullptr || true_colour_preference(depths.data->depth) >
                                          true_colour_preference(other_depth))) {
        // Of two visuals with equal preference the first found stays, as the comparison is strict.
        other = &visual;
        other_depth = depths.data->depth;
      }
    }
  }
  if (root != nullptr) {
    const x11_pixel_format format = format_of(setup, *root, screen.root_depth);
    if (root->_class == XCB_VISUAL_CLASS_TRUE_COLOR && can_pack_into(format)) {
      // own_colour_map is left unset: the visual is the root's, so no other map is needed.
      return x11_visual_choice{.format = format, .visual = root->visual_id};
    }
    if (root->_class == XCB_VISUAL_CLASS_PSEUDO_COLOR && can_pack_into(format)) {
      // Where the cells are refused, control falls through to the true-colour visual found above.
      if (std::optional<x11_colour_cells> cells = take_colour_cells(connection, screen)) {
        return x11_visual_choice{
            .format = format, .visual = root->visual_id, .colour_cells = cells};
      }
    }
  }
  if (other == nullptr) return std::nullopt;
  // A window whose visual differs from its parent's needs a colour map made for that visual, or
  // the server refuses to create it.
  const x11_visual_choice chosen{.format = format_of(setup, *other, other_depth),
                                 .visual = other->visual_id,
                                 .own_colour_map = xcb_generate_id(connection)};
  // A true-colour map's entries are fixed, so there are none to allocate.
  xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, chosen.own_colour_map, screen.root,
                      chosen.visual);
  return chosen;
}

}  // namespace sigdots
