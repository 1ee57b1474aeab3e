// The least an X11 client does to show one 640x480 picture through libxcb:
// connect, create and map a window, and at its first Expose put the picture
// from the file picture.bgrx in the working directory; then it waits until
// it is ended. first_picture.sh times it beside sigdots, as the floor that
// the server and the window manager set. Its title is its file name, as the
// timer expects.
//
// Usage: bare_x_window (in the folder that holds picture.bgrx)
// Exit code 1 with a message when the picture or the server is missing.

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "picture_file.hpp"

namespace {

using sigdots::bench::picture_height;
using sigdots::bench::picture_stride;
using sigdots::bench::picture_width;

constexpr char title[] = "bare_x_window";
constexpr std::uint8_t picture_depth = 24;
constexpr std::size_t request_unit_bytes = 4;
constexpr std::size_t put_image_header_bytes = 24;
// Set in the type of an event that another client sent.
constexpr std::uint8_t sent_event_flag = 0x80;

template <typename T>
using reply_ptr = std::unique_ptr<T, decltype(&std::free)>;

// As many whole rows go into each PutImage as the server's largest request
// holds, so that no request needs BIG-REQUESTS and its round trip.
void put_picture(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t context,
                 const std::vector<std::uint8_t>& picture) {
  const std::size_t request_bytes =
      std::size_t{xcb_get_setup(connection)->maximum_request_length} * request_unit_bytes;
  const int rows_per_request =
      std::max(1, static_cast<int>((request_bytes - put_image_header_bytes) / picture_stride));
  for (int top = 0; top < picture_height; top += rows_per_request) {
    const int rows = std::min(rows_per_request, picture_height - top);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, context, picture_width,
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
                  picture_depth, static_cast<std::uint32_t>(rows * picture_stride),
                  picture.data() + top * picture_stride);
  }
  xcb_flush(connection);
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> picture =
      sigdots::bench::read_picture_file(sigdots::bench::picture_file_name);
  if (picture.empty()) {
    std::fprintf(stderr, "bare_x_window: no 640x480 picture in %s\n",
                 sigdots::bench::picture_file_name);
    return 1;
  }
  xcb_connection_t* const connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "bare_x_window: no X display\n");
    return 1;
  }
  xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen->root_depth != picture_depth) {
    std::fprintf(stderr, "bare_x_window: the screen's depth is not %d\n", picture_depth);
    return 1;
  }
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t event_mask = XCB_EVENT_MASK_EXPOSURE;
  xcb_create_window(connection, picture_depth, window, screen->root, 0, 0, picture_width,
                    picture_height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_EVENT_MASK, &event_mask);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                      8, std::strlen(title), title);
  const xcb_gcontext_t context = xcb_generate_id(connection);
  xcb_create_gc(connection, context, window, 0, nullptr);
  xcb_map_window(connection, window);
  xcb_flush(connection);

  while (const reply_ptr<xcb_generic_event_t> event{xcb_wait_for_event(connection), &std::free}) {
    const auto type = static_cast<std::uint8_t>(event->response_type & ~sent_event_flag);
    // The last Expose of a series covers the rest of the window.
    if (type == XCB_EXPOSE && reinterpret_cast<xcb_expose_event_t*>(event.get())->count == 0) {
      put_picture(connection, window, context, picture);
    }
  }
  xcb_disconnect(connection);
  return 0;
}
