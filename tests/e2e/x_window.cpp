/*
 * Reads windows over the session's own X connection, and answers with an empty result when a
 * window has gone, as the session's error handler keeps the X error from ending the process.
 * Lookups by title walk a list of windows and compare window_title() for each. capture() turns a
 * window's pixels into 8-bit colours, through the visual's masks or its colour map. as_shown_in()
 * puts an expected picture through the same loss of bits, so that the two can be compared pixel by
 * pixel.
 */
#include "x_window.hpp"

#include <X11/Xatom.h>

#include <map>
#include <memory>

namespace sigdots::e2e {
namespace {

// One channel of a TrueColor pixel, scaled to 0..255.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // The mask must not be zero, as counting its trailing zeros would be undefined. For the mask
  // 0xF800 the shift is 11 and the maximum 31, so a field of 16 gives 16 * 255 / 31 = 131.
  const int shift = __builtin_ctzl(mask);
  const unsigned long maximum = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

// An 8-bit intensity as a primary of `mask`'s bits keeps it: its top bits,
// read back as channel() reads them.
std::uint8_t shown_through(std::uint8_t intensity, unsigned long mask) {
  constexpr int intensity_bits = 8;
  const int shift = __builtin_ctzl(mask);
  const int width = __builtin_popcountl(mask);
  // Multiplying by 257 widens the intensity to 16 bits, of which the top `width` are kept. For 10
  // bits, 200 becomes 51400 >> 6 = 803, which channel() reads back as 200. For 5 bits, 200 >> 3 =
  // 25 reads back as 205.
  const unsigned long kept = width >= intensity_bits ? (intensity * 257UL) >> (16 - width)
                                                     : intensity >> (intensity_bits - width);
  return channel(kept << shift, mask);
}

bool is_true_colour(const Visual& visual) { return visual.c_class == TrueColor; }

// XDestroyImage frees the pixel data along with the structure, which XFree on the image would not.
struct image_deleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

}  // namespace

std::optional<std::string> text_property(const x_session& session, Window window, Atom property,
                                         Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::optional<std::string> text;
  // The length counts 32-bit units, so text is cut after 4096 bytes.
  if (XGetWindowProperty(session.display(), window, property, 0, 1024, False, type, &actual_type,
                         &format, &count, &remaining, &data) == Success &&
      actual_type == type && format == 8) {
    // Built from the count, so zero bytes inside the property are kept. An empty property gives an
    // empty string, unlike a missing one, which gives nothing.
    text = std::string(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

std::optional<long> cardinal_property(const x_session& session, Window window, Atom property) {
  const auto numbers = session.numbers_property(window, property, XA_CARDINAL);
  // A list of several numbers counts as no answer, rather than its first being taken.
  if (numbers.size() != 1) return std::nullopt;
  return static_cast<long>(numbers[0]);
}

std::string window_title(const x_session& session, Window window) {
  // An empty _NET_WM_NAME still wins; WM_NAME is read only when the first is missing or of another
  // type.
  if (auto title = text_property(session, window, session.atom("_NET_WM_NAME"),
                                 session.atom("UTF8_STRING"))) {
    return *title;
  }
  return text_property(session, window, XA_WM_NAME, XA_STRING).value_or("");
}

std::string client_window_titles(const x_session& session) {
  std::string titles;
  for (const Window window : session.client_windows()) {
    titles += (titles.empty() ? "\"" : ", \"") + window_title(session, window) + "\"";
  }
  return titles.empty() ? "no window" : titles;
}

std::optional<Window> find_window(const x_session& session, const std::string& title) {
  for (const Window window : session.client_windows()) {
    // When several windows share the title, the first in the session's order is returned.
    if (window_title(session, window) == title) return window;
  }
  return std::nullopt;
}

std::optional<Window> find_new_window(const x_session& session, const std::string& title) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(session.display(), session.root(), &root, &parent, &children, &count) == 0) {
    return std::nullopt;
  }
  // Frees the list on each way out of the function, including the return from inside the loop.
  const std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
  for (unsigned i = 0; i < count; ++i) {
    // Whether the child is mapped does not matter here, unlike in client_windows(). One that has
    // no title, or has just gone, reads as "".
    if (window_title(session, children[i]) == title) return children[i];
  }
  // Managed already, and so inside a frame of the window manager's.
  return find_window(session, title);
}

std::optional<window_geometry> geometry_of(const x_session& session, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(session.display(), window, &attributes) == 0) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = None;
  // The attributes' own x and y are relative to the parent, which may be the window manager's
  // frame. Translating the window's corner 0, 0 to the root gives its place on the screen.
  if (XTranslateCoordinates(session.display(), window, session.root(), 0, 0, &x, &y, &child) == 0) {
    return std::nullopt;
  }
  return window_geometry{x, y, attributes.width, attributes.height,
                         attributes.map_state == IsViewable};
}

bool is_viewable(const x_session& session, Window window) {
  const auto geometry = geometry_of(session, window);
  return geometry && geometry->viewable;
}

std::optional<XSizeHints> normal_hints(const x_session& session, Window window) {
  XSizeHints hints{};
  long supplied = 0;
  // Which fields the window really set is told by the flags in the result; the others carry no
  // meaning.
  if (XGetWMNormalHints(session.display(), window, &hints, &supplied) == 0) return std::nullopt;
  return hints;
}

std::optional<rgb_image> capture(const x_session& session, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(session.display(), window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  // The window can close or be hidden after the check above, and XGetImage also fails when part of
  // the window lies off the screen. The trap turns both into an empty result.
  x_error_trap trap(session.display());
  const std::unique_ptr<XImage, image_deleter> image(
      XGetImage(session.display(), window, 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
  if (trap.failed() || !image) return std::nullopt;
  const Visual& visual = *attributes.visual;
  std::map<unsigned long, rgb> mapped_colours;
  rgb_image picture(attributes.width, attributes.height, black);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      if (is_true_colour(visual)) {
        picture.set(x, y,
                    {channel(pixel, visual.red_mask), channel(pixel, visual.green_mask),
                     channel(pixel, visual.blue_mask)});
        continue;
      }
      // XQueryColor is a round trip to the server, so each distinct pixel value is asked for once
      // and then taken from the map.
      auto [entry, is_new] = mapped_colours.try_emplace(pixel);
      if (is_new) {
        XColor colour{};
        colour.pixel = pixel;
        XQueryColor(session.display(), attributes.colormap, &colour);
        // X's intensities have 16 bits; the top 8 are kept, so 65535 becomes 255.
        entry->second = {static_cast<std::uint8_t>(colour.red >> 8),
                         static_cast<std::uint8_t>(colour.green >> 8),
                         static_cast<std::uint8_t>(colour.blue >> 8)};
      }
      picture.set(x, y, entry->second);
    }
  }
  return picture;
}

rgb_image as_shown_in(const x_session& session, Window window, const rgb_image& picture) {
  XWindowAttributes attributes{};
  // The picture also comes back unchanged when the window's attributes cannot be read, so this
  // result does not show that the window exists.
  if (XGetWindowAttributes(session.display(), window, &attributes) == 0 ||
      !is_true_colour(*attributes.visual)) {
    return picture;
  }
  const Visual& visual = *attributes.visual;
  rgb_image shown = picture;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const rgb colour = picture.at(x, y);
      shown.set(x, y,
                {shown_through(colour.red, visual.red_mask),
                 shown_through(colour.green, visual.green_mask),
                 shown_through(colour.blue, visual.blue_mask)});
    }
  }
  return shown;
}

}  // namespace sigdots::e2e
