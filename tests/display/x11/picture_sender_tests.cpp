// The picture's way to a real X server (a private Xvfb): after the whole
// picture, rows sent on their own land where they belong and show what the
// picture holds there now, through shared memory as through PutImage; the
// room for the picture follows the largest scale up and down; a picture
// larger than one request goes out in bands that join without a seam; a
// fractional scale is drawn by nearest neighbour.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "display/x11/picture_sender.hpp"
#include "x_session.hpp"
#include "x_window.hpp"

namespace sigdots {
namespace {

using namespace std::chrono_literals;

constexpr colour_index black_index = 0;
constexpr colour_index white_index = 15;
constexpr row_range changed_rows{100, 109};
constexpr auto shown_limit = 5s;
constexpr auto poll_interval = 5ms;

// The picture at a whole scale from the window's top-left corner.
constexpr x11_picture_area at_scale(int scale) {
  return {0, 0, screen_width * scale, screen_height * scale};
}
constexpr x11_picture_size room_at(int scale) {
  return {screen_width * scale, screen_height * scale};
}

class x11_picture_sender_on_a_server : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.ready()) << session_.failure();
    connection_ = xcb_connect(session_.display_name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection_), 0);
    const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t unmanaged = 1;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, screen_width,
                      screen_height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    xcb_map_window(connection_, window_);
    graphics_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, graphics_, window_, 0, nullptr);
    // Xvfb's 24-bit visual.
    sender_.set_up(connection_, window_, graphics_,
                   x11_pixel_format{24, 4, 0xFF0000, 0x00FF00, 0x0000FF, false}, std::nullopt,
                   room_at(1), session_.display_name(), GetParam());
    sender_.apply_palette(default_palette);
  }
  void TearDown() override {
    if (connection_ == nullptr) return;
    sender_.release(true);
    xcb_disconnect(connection_);
  }

  testing::AssertionResult shows(const e2e::rgb_image& expected) {
    const auto deadline = std::chrono::steady_clock::now() + shown_limit;
    std::string difference = "the window could not be read";
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto seen = e2e::capture(session_, window_)) {
        const e2e::picture_difference found = e2e::compare_pictures(*seen, expected);
        if (found.differing_pixels == 0) return testing::AssertionSuccess();
        difference = found.description;
      }
      std::this_thread::sleep_for(poll_interval);
    }
    return testing::AssertionFailure() << difference;
  }

  e2e::x_session session_{e2e::desktop_screen, {}, e2e::window_manager_named("none")};
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_gcontext_t graphics_ = XCB_NONE;
  x11_picture_sender sender_;
};

TEST_P(x11_picture_sender_on_a_server, shows_rows_sent_after_the_whole_picture_in_their_place) {
  auto picture = std::make_unique<screen_picture>();
  for (screen_row& row : *picture) row.fill(black_index);
  const x11_picture_area whole = at_scale(1);
  sender_.send(*picture, {0, screen_height - 1}, whole);
  xcb_flush(connection_);
  ASSERT_TRUE(shows(e2e::rgb_image(screen_width, screen_height, e2e::black)));

  for (int y = changed_rows.first; y <= changed_rows.last; ++y) (*picture)[y].fill(white_index);
  sender_.send(*picture, changed_rows, whole);
  xcb_flush(connection_);
  e2e::rgb_image expected(screen_width, screen_height, e2e::black);
  for (int y = changed_rows.first; y <= changed_rows.last; ++y) {
    for (int x = 0; x < screen_width; ++x) expected.set(x, y, e2e::dot_white);
  }
  EXPECT_TRUE(shows(expected));
}

// The window shows the enlarged picture's top-left quarter at scale 2.
TEST_P(x11_picture_sender_on_a_server, makes_room_for_a_larger_scale_and_back_with_its_palette) {
  auto picture = std::make_unique<screen_picture>();
  for (screen_row& row : *picture) row.fill(black_index);
  for (int y = changed_rows.first; y <= changed_rows.last; ++y) (*picture)[y].fill(white_index);
  const auto white_rows = [](int scale) {
    e2e::rgb_image expected(screen_width, screen_height, e2e::black);
    for (int y = changed_rows.first * scale; y < (changed_rows.last + 1) * scale; ++y) {
      for (int x = 0; x < screen_width; ++x) expected.set(x, y, e2e::dot_white);
    }
    return expected;
  };
  constexpr int larger_scale = 2;
  sender_.make_room(room_at(larger_scale));
  sender_.send(*picture, {0, screen_height - 1}, at_scale(larger_scale));
  xcb_flush(connection_);
  ASSERT_TRUE(shows(white_rows(larger_scale)));

  sender_.make_room(room_at(1));
  sender_.send(*picture, {0, screen_height - 1}, at_scale(1));
  xcb_flush(connection_);
  EXPECT_TRUE(shows(white_rows(1)));
}

// Every image row differs from its neighbours, and the picture at scale 2
// is 5 MB at 4 bytes a pixel, twenty times a plain request's limit: a band
// that lands a row off, or repeats or drops one, shows. Rows sent after it
// start inside a band.
TEST_P(x11_picture_sender_on_a_server, sends_a_picture_larger_than_a_request_without_a_seam) {
  auto picture = std::make_unique<screen_picture>();
  const auto index_at = [](int x, int y) {
    return static_cast<colour_index>((y * 7 + x / 8) % palette_size);
  };
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) (*picture)[y][x] = index_at(x, y);
  }
  constexpr int scale = 2;
  const auto expected_at = [&](int shift) {
    e2e::rgb_image expected(screen_width, screen_height, e2e::black);
    for (int y = 0; y < screen_height; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        const rgb colour = default_palette[(index_at(x / scale, y / scale) + shift) % palette_size];
        expected.set(x, y, {colour.red, colour.green, colour.blue});
      }
    }
    return expected;
  };
  sender_.make_room(room_at(scale));
  // The window shows the top-left quarter, from the picture's row 0 to 239.
  sender_.send(*picture, {0, screen_height - 1}, at_scale(scale));
  xcb_flush(connection_);
  ASSERT_TRUE(shows(expected_at(0)));

  constexpr row_range later_rows{37, 229};
  // Every row changes, and only those sent may show it.
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      (*picture)[y][x] = static_cast<colour_index>((index_at(x, y) + 1) % palette_size);
    }
  }
  sender_.send(*picture, later_rows, at_scale(scale));
  xcb_flush(connection_);
  e2e::rgb_image expected = expected_at(0);
  const e2e::rgb_image changed = expected_at(1);
  for (int y = later_rows.first * scale; y < (later_rows.last + 1) * scale && y < screen_height;
       ++y) {
    for (int x = 0; x < screen_width; ++x) expected.set(x, y, changed.at(x, y));
  }
  EXPECT_TRUE(shows(expected));
}

// At 1.5 each picture pixel covers 1 or 2 window pixels each way, the one
// nearest to their centres; the window shows the picture's top-left part.
TEST_P(x11_picture_sender_on_a_server, draws_a_fractional_scale_by_nearest_neighbour) {
  auto picture = std::make_unique<screen_picture>();
  e2e::rgb_image whole(screen_width, screen_height, e2e::black);
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      const auto index = static_cast<colour_index>((x + 5 * y) % palette_size);
      (*picture)[y][x] = index;
      const rgb colour = default_palette[index];
      whole.set(x, y, {colour.red, colour.green, colour.blue});
    }
  }
  constexpr x11_picture_area at_1_5{0, 0, 960, 720};
  sender_.make_room({at_1_5.width, at_1_5.height});
  sender_.send(*picture, {0, screen_height - 1}, at_1_5);
  xcb_flush(connection_);
  EXPECT_TRUE(shows(e2e::part_of(e2e::resampled(whole, at_1_5.width, at_1_5.height), {0, 0},
                                 screen_width, screen_height)));
}

INSTANTIATE_TEST_SUITE_P(transfers, x11_picture_sender_on_a_server, testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "shared_memory" : "put_image");
                         });

}  // namespace
}  // namespace sigdots
