// The window on the X servers and desktops that users have beside the six
// window managers: every depth of the server's visual, colour-mapped or
// true colour, no window manager, one that died and left its properties on
// the root window, a server without RandR, two monitors side by side on
// one screen, a screen that grows while the program runs, a very large
// screen reached over TCP, and the desktop's scale set by Xft.dpi, the
// window then drawn at the scale's size. Each row: the window centred in its monitor with
// the exact picture, where the row says so full screen on Alt+Enter (the
// window manager's, or without one the window's own), and a key that ends
// the run, with the focus given by the window manager or, without one,
// taken by the window itself.

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "delayed_x_link.hpp"
#include "e2e_test.hpp"
#include "x_input.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

struct picture_size {
  int width;
  int height;
};

struct screen_part {
  int x = 0;
  int y = 0;
  int width = desktop_screen.width;
  int height = desktop_screen.height;
};

struct server_setup {
  const char* name;
  int depth;
  std::vector<std::string> server_arguments{};
  const char* window_manager = "openbox";
  // Alt+Enter before the key: the picture at `full_screen_scale` in the
  // middle of `full_screen`, on black.
  bool switches_to_full_screen = false;
  x_server server{};
  // Where the pointer is as the program starts.
  std::optional<pixel_position> pointer{};
  // The window opens centred in it.
  screen_part monitor{};
  // xrandr's arguments, run once the picture is shown: before Alt+Enter,
  // or where the row gives what full screen shows before the change, once
  // it shows that.
  std::vector<std::string> screen_change{};
  std::optional<screen_part> full_screen_before_change{};
  int full_screen_scale_before_change = 1;
  screen_part full_screen{};
  int full_screen_scale = 1;
  // Another client holds every free cell of the default colour map as the
  // program starts.
  bool colour_map_taken = false;
  screen_size screen = desktop_screen;
  // The program reaches the server over the loopback network, where no
  // memory is shared with it.
  bool over_tcp = false;
  // The most memory the program may have held by the end of the run.
  std::optional<long> resident_peak_limit_kib{};
  // The root's RESOURCE_MANAGER property as the program starts, and the
  // size of the window that shows the whole picture at its scale.
  const char* resources = nullptr;
  picture_size window{plot_width, plot_height};
};

// Names the row in test listings rather than dumping its bytes.
void PrintTo(const server_setup& setup, std::ostream* out) { *out << setup.name; }

// Two monitors of 1920x1080 side by side on Xorg's dummy outputs, one
// screen of 3840x1080, the pointer in the one of `pointer_monitor`, the
// other the primary: the window opens centred in the pointer's monitor,
// and full screen covers that one at 2x.
constexpr screen_part left_monitor{0, 0, 1920, 1080};
constexpr screen_part right_monitor{1920, 0, 1920, 1080};
server_setup two_monitors(const char* name, const char* window_manager, bool pointer_right) {
  const screen_part& monitor = pointer_right ? right_monitor : left_monitor;
  return {.name = name,
          .depth = 24,
          .window_manager = window_manager,
          .switches_to_full_screen = true,
          .server = {true,
                     {{"--addmode", "DUMMY1", "1920x1080"},
                      {"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--output",
                       "DUMMY1", "--mode", "1920x1080", "--pos", "1920x0"},
                      {"--output", pointer_right ? "DUMMY0" : "DUMMY1", "--primary"}}},
          .pointer = pixel_position{monitor.x + monitor.width / 3, monitor.height / 2},
          .monitor = monitor,
          .full_screen = monitor,
          .full_screen_scale = 2};
}

// A laptop's 1280x800 screen, docked to a monitor of 2560x1440 (at 60 Hz,
// as cvt gives it), which the output then shows: full screen takes the
// larger scale that the screen has room for now, 3x. Docked in full screen,
// the window first shows the picture at 1x on the laptop's screen.
server_setup docked_laptop(const char* name, const char* window_manager,
                           bool docked_in_full_screen) {
  constexpr const char* docked_mode = "2560x1440";
  constexpr screen_part laptop_monitor{0, 0, 1280, 800};
  return {.name = name,
          .depth = 24,
          .window_manager = window_manager,
          .switches_to_full_screen = true,
          .server = {true,
                     {{"--newmode", docked_mode, "312.25", "2560", "2752", "3024", "3488", "1440",
                       "1443", "1448", "1493", "-hsync", "+vsync"},
                      {"--addmode", "DUMMY0", docked_mode},
                      {"--output", "DUMMY0", "--mode", "1280x800", "--fb", "1280x800"}}},
          .monitor = laptop_monitor,
          .screen_change = {"--fb", "2560x1440", "--output", "DUMMY0", "--mode", docked_mode},
          .full_screen_before_change =
              docked_in_full_screen ? std::optional(laptop_monitor) : std::nullopt,
          .full_screen = {0, 0, 2560, 1440},
          .full_screen_scale = 3};
}

// A screen of 7680x4320 (8K), over TCP or through shared memory: full
// screen at 9x is a picture of 100 MB at 4 bytes a pixel, which the
// program shows without holding it.
constexpr long waiting_memory_limit_kib = 16 * 1024;
server_setup big_screen(const char* name, bool over_tcp) {
  constexpr screen_part whole{0, 0, 7680, 4320};
  return {.name = name,
          .depth = 24,
          .window_manager = "none",
          .switches_to_full_screen = true,
          .monitor = whole,
          .full_screen = whole,
          .full_screen_scale = 9,
          .screen = {whole.width, whole.height},
          .over_tcp = over_tcp,
          .resident_peak_limit_kib = waiting_memory_limit_kib};
}

// The desktop's scale as xrdb sets it, on a screen where the window has
// room at the row's scale. Full screen at 192 stays the largest whole
// number that fits, 3 on 2560x1600.
constexpr screen_part wide_screen{0, 0, 1920, 1200};
constexpr screen_part larger_screen{0, 0, 2560, 1600};
server_setup at_desktop_scale(const char* name, const char* resources, picture_size window,
                              const screen_part& screen = wide_screen, int depth = 24,
                              std::vector<std::string> server_arguments = {}) {
  return {.name = name,
          .depth = depth,
          .server_arguments = std::move(server_arguments),
          .monitor = screen,
          .screen = {screen.width, screen.height},
          .resources = resources,
          .window = window};
}
server_setup full_screen_at_desktop_scale(const char* name, const char* window_manager,
                                          const char* resources, picture_size window) {
  constexpr screen_part screen = larger_screen;
  return {.name = name,
          .depth = 24,
          .window_manager = window_manager,
          .switches_to_full_screen = true,
          .monitor = screen,
          .full_screen = screen,
          .full_screen_scale = 3,
          .screen = {screen.width, screen.height},
          .resources = resources,
          .window = window};
}

// Xvfb's -cc picks the class of the root's visual: 2 fixed colours
// (StaticColor), 3 colour-mapped (PseudoColor), 4 true colour.
const server_setup setups[] = {
    {"depth_24", 24, {}, "openbox"},
    {"depth_16", 16, {}, "openbox"},
    {"depth_15", 15, {}, "openbox"},
    {"depth_8_true_colour", 8, {"-cc", "4"}, "openbox"},
    {"depth_8_colour_mapped", 8, {"-cc", "3"}, "openbox"},
    // Xvfb's 8-bit screen offers a true-colour visual beside its
    // colour-mapped root: the window takes it where the cells are gone.
    {.name = "depth_8_colour_mapped_with_no_free_cells",
     .depth = 8,
     .server_arguments = {"-cc", "3"},
     .colour_map_taken = true},
    {"depth_30", 30, {}, "openbox"},
    // A root visual of fixed colours: the window takes a true-colour visual
    // of the screen with a colour map of its own.
    {"depth_8_fixed_colours", 8, {"-cc", "2"}, "openbox"},
    {"no_window_manager", 24, {}, "none", true},
    {"stale_window_manager", 24, {}, "openbox_killed", true},
    // One monitor as large as the screen.
    {"no_randr", 24, {"-extension", "RANDR"}, "none", true},
    two_monitors("two_monitors", "openbox", true),
    two_monitors("two_monitors_no_window_manager", "none", false),
    docked_laptop("screen_grown", "openbox", false),
    docked_laptop("screen_grown_no_window_manager", "none", false),
    docked_laptop("screen_grown_in_full_screen", "openbox", true),
    docked_laptop("screen_grown_in_own_full_screen", "none", true),
    big_screen("big_screen_over_tcp", true),
    big_screen("big_screen_over_shared_memory", false),
    at_desktop_scale("desktop_scale_96", "Xft.dpi:\t96\n", {640, 480}),
    // Among a desktop's other resources, as GNOME's settings write them.
    at_desktop_scale("desktop_scale_192",
                     "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n",
                     {1280, 960}),
    at_desktop_scale("desktop_scale_144", "Xft.dpi:\t144\n", {960, 720}),
    at_desktop_scale("desktop_scale_288", "Xft.dpi:\t288\n", {1920, 1440}, larger_screen),
    at_desktop_scale("desktop_scale_192_colour_mapped", "Xft.dpi:\t192\n", {1280, 960}, wide_screen,
                     8, {"-cc", "3"}),
    full_screen_at_desktop_scale("desktop_scale_192_full_screen", "openbox", "Xft.dpi:\t192\n",
                                 {1280, 960}),
    // The window's own full screen, from a fractional scale.
    full_screen_at_desktop_scale("desktop_scale_144_own_full_screen", "none", "Xft.dpi:\t144\n",
                                 {960, 720}),
};

// A client of the test's own that allocates every cell of the default
// colour map that no other client holds, and keeps them while it lives.
class colour_map_hoard {
 public:
  explicit colour_map_hoard(const x_session& session)
      : display_(XOpenDisplay(session.display_name().c_str())) {
    if (display_ == nullptr) return;
    const Colormap map = DefaultColormap(display_, DefaultScreen(display_));
    constexpr unsigned int colour_map_size = 256;
    std::vector<unsigned long> pixels(colour_map_size);
    for (unsigned int count = colour_map_size; count > 0;) {
      if (XAllocColorCells(display_, map, False, nullptr, 0, pixels.data(), count) != 0) {
        taken_ += count;
      } else {
        count /= 2;
      }
    }
    XSync(display_, False);
  }
  ~colour_map_hoard() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  colour_map_hoard(const colour_map_hoard&) = delete;
  colour_map_hoard& operator=(const colour_map_hoard&) = delete;

  bool holds_cells() const { return taken_ > 0; }

 private:
  Display* display_;
  unsigned int taken_ = 0;
};

class e2e_server_setup : public e2e_test, public ::testing::WithParamInterface<server_setup> {
 protected:
  static void SetUpTestSuite() {}
  void SetUp() override {
    start_session({GetParam().screen.width, GetParam().screen.height, GetParam().depth},
                  GetParam().server_arguments, window_manager_named(GetParam().window_manager),
                  GetParam().server);
    e2e_test::SetUp();
  }
};

constexpr auto place_poll_interval = 5ms;

// The largest resident set that the process has had (VmHWM), in KiB;
// nothing where its status cannot be read.
std::optional<long> resident_peak_kib(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(line.find_first_of("0123456789")));
  }
  return std::nullopt;
}

// The window is shown before the program knows the monitors, and moves to
// its monitor's middle once it does.
::testing::AssertionResult centred_in_time(const x_session& session, Window window,
                                           const screen_part& monitor, picture_size size) {
  const int centred_x = monitor.x + (monitor.width - size.width) / 2;
  const int centred_y = monitor.y + (monitor.height - size.height) / 2;
  const auto deadline = std::chrono::steady_clock::now() + picture_limit;
  std::optional<window_geometry> seen;
  do {
    seen = geometry_of(session, window);
    if (seen && std::abs(seen->x - centred_x) <= centring_tolerance &&
        std::abs(seen->y - centred_y) <= centring_tolerance) {
      return ::testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(place_poll_interval);
  } while (std::chrono::steady_clock::now() < deadline);
  if (!seen) return ::testing::AssertionFailure() << "the window is gone";
  return ::testing::AssertionFailure() << "the window is at (" << seen->x << "," << seen->y
                                       << "), not about (" << centred_x << "," << centred_y << ")";
}

::testing::AssertionResult has_focus_in_time(const x_session& session, Window window) {
  const bool focused = session.managed() ? give_focus(session, window, focus_limit)
                                         : wait_for_focus(session, window, focus_limit);
  if (focused) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window did not get the keyboard focus";
}

TEST_P(e2e_server_setup, shows_the_exact_picture_and_a_key_ends_the_run) {
  const server_setup& setup = GetParam();
  if (setup.resources != nullptr) {
    XChangeProperty(session().display(), session().root(), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(setup.resources),
                    static_cast<int>(std::strlen(setup.resources)));
    XSync(session().display(), False);
  }
  if (setup.pointer) {
    XWarpPointer(session().display(), None, session().root(), 0, 0, 0, 0, setup.pointer->x,
                 setup.pointer->y);
    XSync(session().display(), False);
  }
  std::optional<colour_map_hoard> hoard;
  if (setup.colour_map_taken) {
    hoard.emplace(session());
    ASSERT_TRUE(hoard->holds_cells());
  }
  std::optional<delayed_x_link> link;
  if (setup.over_tcp) {
    link.emplace(session().display_name(), 0ms);
    ASSERT_TRUE(link->ready());
  }
  const auto run = link ? std::make_unique<sigdots_run>(typical_case, link->display_name())
                        : start(typical_case);
  Window window = None;
  ASSERT_TRUE(wait_for_window(run->process(), window));
  EXPECT_TRUE(centred_in_time(session(), window, setup.monitor, setup.window));
  const rgb_image picture = expected_plot(typical_dots);
  EXPECT_TRUE(
      wait_for_picture(window, resampled(picture, setup.window.width, setup.window.height)));
  ASSERT_TRUE(has_focus_in_time(session(), window));
  if (!setup.screen_change.empty() && !setup.full_screen_before_change) {
    ASSERT_TRUE(session().change_outputs(setup.screen_change));
  }

  if (setup.switches_to_full_screen) {
    const auto shows_full_screen = [&](const screen_part& part, int scale) {
      return wait_for_picture(session().root(),
                              centred_on_black(enlarged(picture, scale), part.width, part.height),
                              pixel_position{part.x, part.y});
    };
    const KeySym alt_enter[] = {XK_Alt_L, XK_Return};
    ASSERT_TRUE(press_keys(session(), alt_enter));
    if (setup.full_screen_before_change) {
      EXPECT_TRUE(shows_full_screen(*setup.full_screen_before_change,
                                    setup.full_screen_scale_before_change));
      ASSERT_TRUE(session().change_outputs(setup.screen_change));
    }
    EXPECT_TRUE(shows_full_screen(setup.full_screen, setup.full_screen_scale));
    ASSERT_TRUE(has_focus_in_time(session(), window));
  }
  if (setup.resident_peak_limit_kib) {
    const std::optional<long> peak = resident_peak_kib(run->process().pid());
    ASSERT_TRUE(peak);
    EXPECT_LE(*peak, *setup.resident_peak_limit_kib) << "KiB resident at the most";
  }
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(setups, e2e_server_setup, ::testing::ValuesIn(setups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots::e2e
