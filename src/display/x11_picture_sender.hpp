#pragma once

// The picture's way to the X server: the rows packed into the visual's
// pixel format and sent through shared memory or with PutImage
// (x11_picture_transfer.hpp), only the rows asked for.

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "display/screen.hpp"
#include "display/x11_picture_transfer.hpp"
#include "display/x11_pixel_format.hpp"

namespace sigdots {

class x11_picture_sender {
 public:
  // Once the window and its graphics context exist. Where memory can be
  // shared, costs the one round trip of the server's word on the segment.
  void set_up(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t graphics,
              const x11_pixel_format& format, std::string_view display_name,
              bool server_offers_shared_memory);
  // Tells the server to let the segment go while it still answers; frees
  // this side's part in any case.
  void release(bool server_answers);

  void apply_palette(const palette& colours);
  // The picture's rows `rows`, its top-left corner at (x, y) in the window.
  void send(const screen_picture& picture, row_range rows, std::int16_t x, std::int16_t y);

 private:
  bool attach_shared_memory();

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_gcontext_t graphics_ = XCB_NONE;
  x11_pixel_format format_;
  x11_pixel_bytes pixels_{};
  x11_picture_transfer transfer_ = x11_picture_transfer::put_image;
  // The packed picture, row for row: in the shared segment, or in
  // `unshared_image_` to be sent from.
  std::span<std::uint8_t> image_;
  std::vector<std::uint8_t> unshared_image_;
  int segment_id_ = -1;
  void* segment_address_ = nullptr;
  xcb_shm_seg_t segment_ = XCB_NONE;
  std::size_t rows_per_request_ = 1;
};

}  // namespace sigdots
