// The window on the X servers and desktops that users have beside the six
// window managers: every depth of the server's visual, colour-mapped or
// true colour, no window manager, one that died and left its properties on
// the root window (also over a slow link), one that dies or starts while
// the program runs, a client that the server does not trust, a server
// without RandR, two monitors side by side on one screen, a screen that
// grows or loses a monitor while the program runs, Alt on another modifier
// than the usual one, a very large screen reached over TCP, and the
// desktop's scale set by Xft.dpi, the window then drawn at the scale's
// size. Each row: the window centred in its monitor with the exact picture,
// where the row says so full screen on Alt+Enter (the window manager's, or
// without one the window's own), and a key that ends the run, with the
// focus given by the window manager or, without one, taken by the window
// itself.

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "delayed_x_link.hpp"
#include "e2e_test.hpp"
#include "program_path.hpp"
#include "temporary_directory.hpp"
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

// What happens to the window manager while the program runs.
enum class window_manager_change {
  none,
  // Killed once the window has its picture and the focus.
  killed,
  // Killed in full screen, and Alt+Enter then brings the window back.
  killed_in_full_screen,
  // `started_later` starts once the window has its picture and the focus.
  started,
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
  // Where the pointer goes before the screen change.
  std::optional<pixel_position> pointer_before_change{};
  window_manager_change manager_change = window_manager_change::none;
  const char* started_later = nullptr;
  // The program reaches the server through a link that delays each way by
  // this much.
  std::chrono::milliseconds link_delay{0};
  // The program connects with an untrusted authorisation (SECURITY), as
  // over `ssh -X` without trusted forwarding.
  bool untrusted = false;
  // Alt_L moved from Mod1 to Mod3, as xmodmap does.
  bool alt_on_mod3 = false;
};

// A sanitizer's shadow memory and bookkeeping count in the resident set of
// a checked build's program, so a memory limit is judged in plain builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool resident_set_is_the_programs_own = false;
#else
constexpr bool resident_set_is_the_programs_own = true;
#endif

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

// The same screen, with the program's window in full screen on the right
// monitor: turned off, the window follows onto the left one at once; or,
// with the pointer moved onto the left one, which changes its mode, the
// window stays on its own.
server_setup right_monitor_changes(const char* name, bool turned_off) {
  server_setup setup = two_monitors(name, "none", true);
  setup.full_screen_before_change = right_monitor;
  setup.full_screen_scale_before_change = 2;
  if (turned_off) {
    setup.screen_change = {"--output", "DUMMY1", "--off"};
    setup.full_screen = left_monitor;
  } else {
    setup.pointer_before_change = pixel_position{left_monitor.width / 2, left_monitor.height / 2};
    setup.screen_change = {"--output", "DUMMY0", "--mode", "1280x800"};
  }
  return setup;
}

// Killed while the program waits: the window takes the focus, Alt+Enter
// covers the screen with the window's own full screen; killed in full
// screen, Alt+Enter brings the window back.
server_setup window_manager_killed(const char* name, window_manager_change change) {
  return {.name = name,
          .depth = 24,
          .window_manager = "openbox",
          .switches_to_full_screen = true,
          .manager_change = change};
}

// Started after the program: full screen is then the window manager's,
// above its panel.
server_setup window_manager_started(const char* name, const char* manager) {
  return {.name = name,
          .depth = 24,
          .window_manager = "none",
          .switches_to_full_screen = true,
          .manager_change = window_manager_change::started,
          .started_later = manager};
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
    right_monitor_changes("own_full_screen_follows_its_monitor_turned_off", true),
    right_monitor_changes("own_full_screen_keeps_its_monitor_beside_the_pointer", false),
    {.name = "stale_window_manager_over_slow_link",
     .depth = 24,
     .window_manager = "openbox_killed",
     .link_delay = std::chrono::milliseconds{20}},
    window_manager_killed("window_manager_killed", window_manager_change::killed),
    window_manager_killed("window_manager_killed_in_full_screen",
                          window_manager_change::killed_in_full_screen),
    window_manager_started("icewm_started_later", "icewm"),
    window_manager_started("fluxbox_started_later", "fluxbox"),
    {.name = "untrusted_client",
     .depth = 24,
     .window_manager = "openbox",
     .switches_to_full_screen = true,
     .untrusted = true},
    {.name = "alt_on_mod3", .depth = 24, .switches_to_full_screen = true, .alt_on_mod3 = true},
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

// Alt_L's key code on Mod3 alone, and Mod1 without it.
bool move_alt_to_mod3(const x_session& session) {
  const KeyCode alt = XKeysymToKeycode(session.display(), XK_Alt_L);
  XModifierKeymap* map = XGetModifierMapping(session.display());
  if (alt == 0 || map == nullptr) return false;
  map = XDeleteModifiermapEntry(map, alt, Mod1MapIndex);
  map = XInsertModifiermapEntry(map, alt, Mod3MapIndex);
  const bool moved = XSetModifierMapping(session.display(), map) == MappingSuccess;
  XFreeModifiermap(map);
  XSync(session.display(), False);
  return moved;
}

// A file of one untrusted authorisation for the session's display, made by
// xauth through the SECURITY extension.
bool write_untrusted_authority(const x_session& session, const std::filesystem::path& file) {
  test_support::child_process xauth;
  return xauth.start({program_in_path("xauth"),
                      {"-f", file.string(), "generate", session.display_name(), ".", "untrusted"},
                      test_support::environment_without({}),
                      "/"}) &&
         xauth.wait_for_end(picture_limit) && xauth.end().exited && xauth.end().exit_code == 0;
}

void warp_pointer(const x_session& session, pixel_position to) {
  XWarpPointer(session.display(), None, session.root(), 0, 0, 0, 0, to.x, to.y);
  XSync(session.display(), False);
}

TEST_P(e2e_server_setup, shows_the_exact_picture_and_a_key_ends_the_run) {
  const server_setup& setup = GetParam();
  if (setup.resources != nullptr) {
    XChangeProperty(session().display(), session().root(), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(setup.resources),
                    static_cast<int>(std::strlen(setup.resources)));
    XSync(session().display(), False);
  }
  if (setup.pointer) warp_pointer(session(), *setup.pointer);
  if (setup.alt_on_mod3) {
    ASSERT_TRUE(move_alt_to_mod3(session()));
  }
  std::optional<colour_map_hoard> hoard;
  if (setup.colour_map_taken) {
    hoard.emplace(session());
    ASSERT_TRUE(hoard->holds_cells());
  }
  std::optional<delayed_x_link> link;
  if (setup.over_tcp || setup.link_delay.count() > 0) {
    link.emplace(session().display_name(), setup.link_delay);
    ASSERT_TRUE(link->ready());
  }
  std::vector<std::string> overrides;
  const test_support::temporary_directory authority_directory;
  if (setup.untrusted) {
    const std::filesystem::path authority = authority_directory.path() / "untrusted";
    ASSERT_TRUE(write_untrusted_authority(session(), authority));
    overrides.push_back("XAUTHORITY=" + authority.string());
  }
  const auto run = std::make_unique<sigdots_run>(
      typical_case, link ? link->display_name() : session().display_name(), overrides);
  Window window = None;
  ASSERT_TRUE(wait_for_window(run->process(), window));
  EXPECT_TRUE(centred_in_time(session(), window, setup.monitor, setup.window));
  const rgb_image picture = expected_plot(typical_dots);
  EXPECT_TRUE(
      wait_for_picture(window, resampled(picture, setup.window.width, setup.window.height)));
  ASSERT_TRUE(has_focus_in_time(session(), window));
  if (setup.manager_change == window_manager_change::killed) {
    session_to_change().kill_window_manager();
    ASSERT_TRUE(has_focus_in_time(session(), window));
  } else if (setup.manager_change == window_manager_change::started) {
    ASSERT_TRUE(
        session_to_change().start_window_manager(*window_manager_named(setup.started_later)));
    ASSERT_TRUE(has_focus_in_time(session(), window));
  }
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
      if (setup.pointer_before_change) warp_pointer(session(), *setup.pointer_before_change);
      ASSERT_TRUE(session().change_outputs(setup.screen_change));
    }
    EXPECT_TRUE(shows_full_screen(setup.full_screen, setup.full_screen_scale));
    ASSERT_TRUE(has_focus_in_time(session(), window));
    if (setup.manager_change == window_manager_change::killed_in_full_screen) {
      session_to_change().kill_window_manager();
      ASSERT_TRUE(has_focus_in_time(session(), window));
      ASSERT_TRUE(press_keys(session(), alt_enter));
      EXPECT_TRUE(centred_in_time(session(), window, setup.monitor, setup.window));
      EXPECT_TRUE(wait_for_picture(window, picture));
    }
  }
  if (setup.resident_peak_limit_kib && resident_set_is_the_programs_own) {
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
