#pragma once

// The picture's way to the X server: the rows packed into the visual's
// pixel format at the picture's own size and sent through shared memory or
// with PutImage (picture_transfer.hpp), only the rows asked for. Shared
// memory holds the picture at its own size, which the server reads where it
// lies; over the connection it goes out in bands of one PutImage request
// each, packed one after the other into one small buffer. Where the window
// shows the picture at another size, the server draws it so from pixmaps of
// its own (draw_on_server). So the memory this side keeps stays the same on
// a screen of any size, in the window as in full screen, and the link
// carries each picture pixel once at any scale.

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "display/screen.hpp"
#include "display/x11/desktop_scale.hpp"
#include "display/x11/picture_transfer.hpp"
#include "display/x11/pixel_format.hpp"

namespace sigdots {

// The cells of a colour map that stand for the colour indices, on a
// colour-mapped visual; the palette is stored in them.
struct x11_colour_cells {
  xcb_colormap_t colour_map = XCB_NONE;
  x11_pixel_values cells{};
};

class x11_picture_sender {
 public:
  // Once the window and its graphics context exist, for a window that
  // shows the picture at most at `largest` size. Where memory can be
  // shared, costs the one round trip of the server's word on the segment.
  void set_up(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t graphics,
              const x11_pixel_format& format, const std::optional<x11_colour_cells>& cells,
              x11_picture_size largest, std::string_view display_name,
              bool server_offers_shared_memory);
  // Tells the server to let the segment go while it still answers; frees
  // this side's part in any case.
  void release(bool server_answers);
  // Room on the server for a picture of `largest` size in place of the
  // size before, larger or smaller, as the screen changes; no round trip.
  void make_room(x11_picture_size largest);

  void apply_palette(const palette& colours);
  // The picture's rows `rows`, the picture drawn in the window over `area`,
  // which is at most the largest size.
  void send(const screen_picture& picture, row_range rows, const x11_picture_area& area);

 private:
  std::size_t image_size() const;
  void sample_at(int width, int height);
  void put_rows(const screen_picture& picture, row_range rows, xcb_drawable_t target, int left,
                int top);
  void draw_on_server(row_range rows, const x11_picture_area& area);
  void put_image_rows(const screen_picture& picture, std::span<const int> rows,
                      xcb_drawable_t target, int left, int top);
  void take_room(bool share_memory);
  void create_pixmaps();
  void free_pixmaps(bool server_answers);
  bool attach_shared_memory();
  bool attach_system_v_segment(std::size_t size);
  bool attached(xcb_void_cookie_t attach);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_gcontext_t graphics_ = XCB_NONE;
  x11_pixel_format format_;
  std::optional<x11_colour_cells> cells_;
  x11_pixel_bytes pixels_{};
  x11_picture_transfer transfer_ = x11_picture_transfer::put_image;
  // The packed picture at its own size, in the shared segment.
  std::span<std::uint8_t> image_;
  // The band of image rows that PutImage sends next.
  std::vector<std::uint8_t> band_;
  // On the server, where the picture is drawn at another size: the picture
  // at its own, and its rows widened to the window's picture.
  xcb_pixmap_t picture_pixmap_ = XCB_NONE;
  xcb_pixmap_t widened_pixmap_ = XCB_NONE;
  // Each picture column and row standing for itself.
  std::vector<int> own_columns_;
  std::vector<int> own_rows_;
  x11_picture_size largest_{screen_width, screen_height};
  // For each column and row of the picture as the window last showed it at
  // another size, the picture's column and row that it shows.
  std::vector<int> sampled_columns_;
  std::vector<int> sampled_rows_;
  // The memory shared through a descriptor, or else through a System V
  // segment.
  std::span<std::uint8_t> mapped_memory_;
  void* segment_address_ = nullptr;
  xcb_shm_seg_t segment_ = XCB_NONE;
  // How many bytes of pixels a plain PutImage request may carry.
  std::size_t request_pixel_bytes_ = 0;
};

}  // namespace sigdots
