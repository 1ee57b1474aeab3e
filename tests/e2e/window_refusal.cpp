// Preloaded into sigdots by the full-screen tests: the X server refuses to
// create any window of the picture's own size, as on a desktop that can give
// the program no window, and creates full-screen ones, of the screen's size,
// as usual. The refusal is the server's own: the window is asked for with no
// parent, which the server answers with an error.

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace {

constexpr std::uint16_t picture_width = 640;
constexpr std::uint16_t picture_height = 480;

}  // namespace

extern "C" xcb_void_cookie_t xcb_create_window_checked(
    xcb_connection_t* connection, std::uint8_t depth, xcb_window_t window, xcb_window_t parent,
    std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height,
    std::uint16_t border_width, std::uint16_t window_class, xcb_visualid_t visual,
    std::uint32_t value_mask, const void* values) {
  using create_window =
      xcb_void_cookie_t (*)(xcb_connection_t*, std::uint8_t, xcb_window_t, xcb_window_t,
                            std::int16_t, std::int16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                            std::uint16_t, xcb_visualid_t, std::uint32_t, const void*);
  const auto xcb_create =
      reinterpret_cast<create_window>(dlsym(RTLD_NEXT, "xcb_create_window_checked"));
  const bool a_window = width == picture_width && height == picture_height;
  return xcb_create(connection, depth, window, a_window ? XCB_NONE : parent, x, y, width, height,
                    border_width, window_class, visual, value_mask, values);
}
