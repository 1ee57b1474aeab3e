/*
 * Runs a Wayland compositor in a window on an Xvfb server of its own, feeds it input through
 * XTest, and reads back both its picture and its protocol log. The constructor takes the
 * compositor's name and variations from an environment variable, then starts the X server and,
 * once that answers, the compositor; when either does not start, the failure text is set. A start
 * that succeeds finds the compositor's window, which the capture later turns into an image for the
 * searches for a plot. The compositor writes its Wayland traffic to a file, and the functions at
 * the end pick sizes, titles and commits out of that text. Input relies on the pointer being
 * parked in the top left corner between actions.
 */
#include "nested_compositor.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>

#include "program_path.hpp"

namespace sigdots::e2e {
namespace {

using namespace std::chrono_literals;

// Slept after each key, button or pointer event, so a chord of two keys, with two presses and two
// releases, takes at least 40 ms.
constexpr auto between_input_events = 10ms;
// Relative to the compositor's runtime directory. The shell's redirection in start_compositor()
// writes it and protocol_log() reads it, so both have to use this name.
constexpr const char* log_name = "protocol.log";

// No panel, no screen lock, no input method to start, and a background that
// no plot pixel has.
constexpr const char* weston_config =
    "[core]\n"
    "idle-time=0\n"
    "[shell]\n"
    "background-color=0xffff00ff\n"
    "panel-position=none\n"
    "locking=false\n"
    "[input-method]\n"
    "path=\n";

// libdecor's title bar, or the compositor's own.
enum class title_bars { program, compositor };

}  // namespace

// In the arguments and settings, "{config}" stands for the config file,
// "{display}" for the X display, "{scale}" for the output's scale and
// "{physical}" for its size in physical pixels.
struct compositor_entry {
  // Compared with what is left of SIGDOTS_E2E_COMPOSITOR after its suffixes are taken off, so a
  // name here must not contain "_scale_" or end in one of the other two suffixes.
  std::string_view name;
  // Looked up in PATH.
  std::string_view program;
  // Passed on in this order once the placeholders are filled. "{home}" is a placeholder too, for
  // the compositor's runtime directory.
  std::vector<std::string> arguments{};
  // Environment entries of the form NAME=value, filled in the same way as the arguments.
  std::vector<std::string> settings{};
  bool needs_session_bus = false;
  // Who draws the title bar when no suffix asks for anything else.
  title_bars drawn_by = title_bars::program;
  bool closes_on_alt_f4 = false;
  // Installed with file capabilities, which a program started by another
  // user than root may not take: a plain copy runs.
  bool runs_as_copy = false;
  bool black_background = false;
  // The file under the compositor's home that switches its title bars off
  // ("_client_side"), and its text.
  std::string_view own_title_bars_off_file{};
  std::string_view own_title_bars_off_text{};
};

namespace {

const std::vector<compositor_entry>& compositors() {
  // Static, because the session keeps a pointer to its entry for as long as it lives; a table
  // built anew for each call would leave that pointer dangling.
  static const std::vector<compositor_entry> table{
      {.name = "weston",
       .program = "weston",
       .arguments = {"--backend=x11-backend.so", "--width=1024", "--height=768", "--scale={scale}",
                     "--socket=wayland-nested", "--config={config}"}},
      // GNOME's compositor without the shell; its settings stay in memory.
      {.name = "mutter",
       .program = "mutter",
       .arguments = {"--wayland", "--nested", "--no-x11", "--wayland-display=wayland-nested"},
       .settings = {"GSETTINGS_BACKEND=memory", "MUTTER_DEBUG_DUMMY_MODE_SPECS={physical}",
                    "MUTTER_DEBUG_DUMMY_MONITOR_SCALES={scale}"},
       .needs_session_bus = true,
       .closes_on_alt_f4 = true},
      // KDE Plasma's compositor without the shell and the screen lock; the
      // output has no wallpaper. It draws through QPainter, as it falls back
      // to on Xvfb, whose pixmaps its OpenGL scene cannot take.
      {.name = "kwin",
       .program = "kwin_wayland",
       .arguments = {"--x11-display", "{display}", "--socket", "wayland-nested", "--width", "1024",
                     "--height", "768", "--scale", "{scale}", "--no-lockscreen",
                     "--no-kactivities"},
       .settings = {"KWIN_COMPOSE=Q", "XDG_CONFIG_HOME={home}/.config"},
       .needs_session_bus = true,
       .drawn_by = title_bars::compositor,
       .closes_on_alt_f4 = true,
       .runs_as_copy = true,
       .black_background = true,
       .own_title_bars_off_file = ".config/kwinrc",
       .own_title_bars_off_text = "[org.kde.kdecoration2]\nNoPlugin=true\n"},
  };
  return table;
}

// Replaces the first occurrence only, and returns a text without the placeholder unchanged:
// "--scale={scale}" with the value "1.5" becomes "--scale=1.5".
std::string filled(std::string text, std::string_view placeholder, const std::string& value) {
  const auto at = text.find(placeholder);
  return at == std::string::npos ? text : text.replace(at, placeholder.size(), value);
}

// A variable that is set but empty counts as not set.
std::string environment_value(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

// One channel of a TrueColor pixel, scaled to 0..255.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // The mask's lowest set bit gives the shift, and the shifted mask is the channel's largest
  // value. With the mask 0xf800 the shift is 11 and the largest value 31, so 31 becomes 255 and 16
  // becomes 16 * 255 / 31 = 131. The mask must not be 0, which has no lowest bit and would also be
  // the divisor.
  const int shift = __builtin_ctzl(mask);
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The caller keeps the picture's rectangle inside the output; nothing is checked here. The first
// pixel that differs ends the comparison.
bool matches_at(const rgb_image& output, const rgb_image& picture, int left, int top) {
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (output.at(left + x, top + y) != picture.at(x, y)) return false;
    }
  }
  return true;
}

// The root's children that are shown.
std::vector<Window> shown_top_level_windows(Display* display) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return {};
  }
  // Xlib allocates the list, so it is released with XFree on each way out. With no children the
  // pointer is null, and the unique_ptr then does not call its deleter.
  const std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
  std::vector<Window> shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      shown.push_back(children[i]);
    }
  }
  return shown;
}

// The third and fourth numbers of every `request` in `log`, where those
// give a size: the request's name and its opening bracket, and what comes
// before its first number.
std::vector<std::pair<int, int>> sizes_requested(const std::string& log, std::string_view request) {
  std::vector<std::pair<int, int>> sizes;
  // Going on one character after the last find visits each occurrence in the order of the log.
  for (auto at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) {
    const auto start = at + request.size();
    // The text ends at the closing bracket, so a call with fewer than four numbers cannot borrow
    // some from the next line. "0, 0, 640, 480" gives 640 and 480; numbers after the fourth are
    // not read.
    std::istringstream fields(log.substr(start, log.find(')', start) - start));
    std::array<int, 4> numbers{};
    char comma = 0;
    fields >> numbers[0] >> comma >> numbers[1] >> comma >> numbers[2] >> comma >> numbers[3];
    // A call whose text does not yield four numbers leaves the stream failed and is passed over.
    if (fields) sizes.emplace_back(numbers[2], numbers[3]);
  }
  return sizes;
}

}  // namespace

nested_compositor_session::nested_compositor_session()
    : name_(environment_value("SIGDOTS_E2E_COMPOSITOR", "weston")) {
  static constexpr std::string_view undecorated = "_undecorated";
  static constexpr std::string_view client_side = "_client_side";
  static constexpr std::string_view scaled = "_scale_";
  // The suffixes come off from the end, so they have to stand in the order scale, client side,
  // undecorated: "kwin_scale_1.5_client_side_undecorated" leaves "kwin" with the scale 1.5 and
  // both switches set. In another order, as in "weston_undecorated_client_side", "_undecorated"
  // stays in the name and no entry matches.
  if (name_.ends_with(undecorated)) {
    name_.resize(name_.size() - undecorated.size());
    decorated_ = false;
  }
  if (name_.ends_with(client_side)) {
    name_.resize(name_.size() - client_side.size());
    client_side_ = true;
  }
  if (const auto at = name_.find(scaled); at != std::string::npos) {
    // Kept as text besides the number, since the compositor gets the scale on its command line or
    // in its environment exactly as it was written.
    scale_text_ = name_.substr(at + scaled.size());
    scale_ = std::strtod(scale_text_.c_str(), nullptr);
    name_.resize(at);
  }
  const auto& table = compositors();
  const auto entry = std::ranges::find(table, std::string_view(name_), &compositor_entry::name);
  // For an unknown name the pointer stays null; start_compositor() reports that, and the questions
  // about the entry answer false.
  if (entry != table.end()) entry_ = &*entry;
  // The compositor needs the server's display name, and the search for its window needs the open
  // connection, so nothing is started without the server.
  if (start_server()) start_compositor();
}

nested_compositor_session::~nested_compositor_session() {
  // Clients end before what they are connected to: the compositor first, then its bus, then this
  // connection, and the X server last. With the server gone first, closing the connection would
  // run into Xlib's fatal I/O error handling, which ends the whole process.
  compositor_.reset();
  session_bus_.send_signal(SIGTERM);
  session_bus_.wait_for_end(desktop_stop_grace);
  if (display_ != nullptr) XCloseDisplay(display_);
  server_.send_signal(SIGTERM);
  server_.wait_for_end(desktop_stop_grace);
}

bool nested_compositor_session::offers_decorations() const {
  return entry_ != nullptr && entry_->drawn_by == title_bars::compositor;
}

// With the title bars switched off by "_client_side", a compositor that could draw them leaves
// them to the program.
bool nested_compositor_session::compositor_draws_title_bar() const {
  return offers_decorations() && !client_side_;
}

// For example, true for "weston" and "kwin_client_side", false for "kwin", where the compositor
// draws the bar, and false for "weston_undecorated".
bool nested_compositor_session::program_draws_title_bar() const {
  return decorated_ && !compositor_draws_title_bar();
}

bool nested_compositor_session::closes_on_alt_f4() const {
  return entry_ != nullptr && entry_->closes_on_alt_f4;
}

// On such an output picture_fills_client_area() cannot tell the background beside a window from a
// black strip inside it.
bool nested_compositor_session::black_background() const {
  return entry_ != nullptr && entry_->black_background;
}

std::vector<std::string> nested_compositor_session::x_window_titles() const {
  std::vector<std::string> titles;
  for (const Window window : shown_top_level_windows(display_)) {
    char* name = nullptr;
    // The compositor's own window is left out, and so is a window without a name, for which
    // XFetchName returns 0. The name is Xlib's memory and is freed after the copy.
    if (window != output_ && XFetchName(display_, window, &name) != 0) {
      titles.emplace_back(name);
      XFree(name);
    }
  }
  return titles;
}

bool nested_compositor_session::start_server() {
  // With -displayfd the server picks a free display number itself and writes it to the descriptor
  // once it is ready, so sessions running side by side do not collide. The screen has the size of
  // the compositor's output in physical pixels.
  const std::string number =
      start_and_read_line(server_, "Xvfb",
                          {"-displayfd", "{fd}", "-screen", "0",
                           std::to_string(physical(nested_output_width)) + "x" +
                               std::to_string(physical(nested_output_height)) + "x24",
                           "-nolisten", "tcp"},
                          test_support::environment_without({}));
  display_name_ = ":" + number;
  // An empty line means that no number came, and ":" alone is not a display name to try.
  display_ = number.empty() ? nullptr : XOpenDisplay(display_name_.c_str());
  if (display_ == nullptr) {
    failure_ = "Xvfb did not start: " + server_.start_failure() + server_.standard_error();
    return false;
  }
  return true;
}

// Everything the compositor reads is made first: its config, the file that switches title bars
// off, the copy of the program and the session bus. Each step that fails sets failure_ and returns
// false, so the caller has only the result to look at. The window, the access data and the
// pointer's place are valid only after true.
bool nested_compositor_session::start_compositor() {
  if (entry_ == nullptr) {
    failure_ = "SIGDOTS_E2E_COMPOSITOR=" + name_ + " names no compositor of the table";
    return false;
  }
  const compositor_entry& entry = *entry_;
  // A program found nowhere in PATH comes back by its bare name.
  const std::filesystem::path installed = program_in_path(std::string(entry.program));
  if (!installed.is_absolute()) {
    // Recorded apart from the failure text, so that a compositor that is not installed can be told
    // from one that did not start.
    compositor_found_ = false;
    failure_ = std::string(entry.program) + " is not installed";
    return false;
  }
  // Created before anything is written, since its runtime directory holds the config, the log and
  // a possible copy of the program.
  compositor_.emplace();
  const std::filesystem::path directory = compositor_->runtime_directory();
  const std::filesystem::path config = directory / "weston.ini";
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // compositor starts.
  std::ofstream(config) << weston_config;
  if (client_side_) {
    // Written for the compositor's user, who may change it.
    const std::filesystem::path file = directory / entry.own_title_bars_off_file;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream(file) << entry.own_title_bars_off_text;
    // Without a separate user there is nobody to hand the files over to, and they stay the test's
    // own.
    if (const auto& user = compositor_->identity()) {
      for (const auto& path : {file.parent_path(), file}) {
        // One that cannot be handed over is only read.
        [[maybe_unused]] const int handed_over = chown(path.c_str(), user->user_id, user->group_id);
      }
    }
  }
  std::filesystem::path program = installed;
  if (entry.runs_as_copy) {
    // The copy keeps the file name of the installed program and lies in the runtime directory.
    program = directory / installed.filename();
    std::error_code error;
    std::filesystem::copy_file(installed, program, error);
    if (error) {
      failure_ = "no copy of " + installed.string() + ": " + error.message();
      return false;
    }
  }
  // The log goes to a file: a pipe that the test read only now and then
  // could fill and stop the compositor.
  std::vector<std::string> arguments{
      "-c", "exec \"$0\" \"$@\" 2>" + (directory / log_name).string(), program.string()};
  const std::string physical_size = std::to_string(physical(nested_output_width)) + "x" +
                                    std::to_string(physical(nested_output_height));
  // Goes through all placeholders for one text, each replaced at most once. A text without any
  // comes back as it was.
  const auto fill = [&](const std::string& text) {
    std::string filled_text = text;
    for (const auto& [placeholder, value] :
         {std::pair<std::string_view, std::string>{"{config}", config.string()},
          {"{display}", display_name_},
          {"{home}", directory.string()},
          {"{scale}", scale_text_},
          {"{physical}", physical_size}}) {
      filled_text = filled(filled_text, placeholder, value);
    }
    return filled_text;
  };
  // These follow the program's path, so the shell sees them as "$@".
  for (const std::string& argument : entry.arguments) arguments.push_back(fill(argument));
  std::vector<std::string> settings;
  for (const std::string& setting : entry.settings) settings.push_back(fill(setting));
  settings.push_back("DISPLAY=" + display_name_);
  settings.push_back("HOME=" + directory.string());
  // Makes libwayland print the server's side of the protocol, requests and events, to standard
  // error, which the shell sends to the log. The functions that search the log find nothing
  // without it.
  settings.push_back("WAYLAND_DEBUG=server");
  if (entry.needs_session_bus) {
    // A bus of the compositor's own user, which the test ends with it.
    const std::string address = start_and_read_line(
        session_bus_, "dbus-daemon",
        {"--session", "--nofork", "--nopidfile", "--print-address={fd}"},
        test_support::environment_without({"DBUS_SESSION_BUS_ADDRESS"}), compositor_->identity());
    // The address is known only once the bus has printed it, and it goes into the compositor's
    // environment, so the bus has to run first.
    if (address.empty()) {
      failure_ = "the session bus did not start: " + session_bus_.start_failure() +
                 session_bus_.standard_error();
      return false;
    }
    settings.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  }
  // The compositor's own window on the X server, once it is shown.
  const auto output_shown = [this] {
    // The window is recognised by its size alone, the whole output in physical pixels. Finding it
    // also sets output_, which capture() and x_window_titles() use.
    for (const Window window : shown_top_level_windows(display_)) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
          attributes.width == physical(nested_output_width) &&
          attributes.height == physical(nested_output_height)) {
        output_ = window;
        return true;
      }
    }
    return false;
  };

  // The shell takes the program's path as "$0" and the rest as "$@", quoted, so arguments with
  // spaces stay whole. Its exec puts the compositor in the shell's place, and a signal to this
  // process therefore reaches the compositor and not a shell around it.
  if (!compositor_->start("sh", arguments, settings, output_shown)) {
    failure_ = compositor_->failure() + protocol_log();
    return false;
  }
  access_ = compositor_->access();
  if (!decorated_) {
    // With an empty folder for its plugins, libdecor finds none to draw a title bar with. The
    // setting goes to programs that use this access, not to the compositor, which is already
    // running.
    access_.environment.push_back("LIBDECOR_PLUGIN_DIR=" + empty_plugin_folder_.path().string());
  }
  // The first click counts on both pointers being in the corner already.
  park_pointer();
  return true;
}

bool nested_compositor_session::kill_compositor() {
  return compositor_ && compositor_->process().kill(desktop_stop_grace);
}

// Reads the whole file anew on each call. While the compositor runs, the last line may be
// incomplete; a file that cannot be opened gives an empty text.
std::string nested_compositor_session::protocol_log() const {
  if (!compositor_) return {};
  std::ifstream file(compositor_->runtime_directory() / log_name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::optional<rgb_image> nested_compositor_session::capture() const {
  // No window has been found yet, or the compositor did not start.
  if (output_ == 0) return std::nullopt;
  const int width = physical(nested_output_width);
  const int height = physical(nested_output_height);
  XImage* const image = XGetImage(display_, output_, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  // The colour masks come from the screen's default visual, so the window's pixels are read on the
  // condition that it uses the same one.
  const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
  rgb_image picture(width, height, black);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.set(x, y,
                  {channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                   channel(pixel, visual->blue_mask)});
    }
  }
  XDestroyImage(image);
  return picture;
}

bool nested_compositor_session::press_keys(std::span<const x_keysym> chord) const {
  // All keys are looked up before the first is pressed, so a chord with a missing key returns
  // false without leaving a modifier held down.
  for (const x_keysym key : chord) {
    if (XKeysymToKeycode(display_, key) == 0) return false;
  }
  for (const x_keysym key : chord) press_key(key, true);
  // Released in reverse: for Alt+F4, Alt goes down, F4 goes down, F4 comes up, and Alt comes up
  // last.
  for (auto key = chord.rbegin(); key != chord.rend(); ++key) press_key(*key, false);
  return true;
}

void nested_compositor_session::press_key(x_keysym key, bool pressed) const {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), pressed ? True : False, CurrentTime);
  // XSync returns after the server has handled the event; the pause that follows gives the
  // compositor, a client of that server, time to take it in.
  XSync(display_, False);
  std::this_thread::sleep_for(between_input_events);
}

void nested_compositor_session::move_to(int x, int y) const {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(between_input_events);
}

void nested_compositor_session::press_button(bool pressed) const {
  XTestFakeButtonEvent(display_, Button1, pressed ? True : False, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(between_input_events);
}

// weston's x11 backend moves its pointer by how far the X pointer moved,
// from wherever its own pointer was, and stops it at the output's edges. A
// move across the whole output into a corner brings both pointers there.
void nested_compositor_session::park_pointer() const {
  // The far corner comes first so that the second move crosses the whole output. With the X
  // pointer already at (0, 0), a move there alone would be no movement, and weston's pointer would
  // stay wherever it was.
  move_to(physical(nested_output_width) - 1, physical(nested_output_height) - 1);
  move_to(0, 0);
}

void nested_compositor_session::click(int x, int y) const {
  // From the parked corner the X pointer and the compositor's move by the same amount, so both
  // arrive at the same point. Parking again afterwards keeps that true for the next action.
  move_to(x, y);
  press_button(true);
  press_button(false);
  park_pointer();
}

void nested_compositor_session::drag(int from_x, int from_y, int to_x, int to_y,
                                     std::span<const x_keysym> held) const {
  constexpr int steps = 10;
  constexpr auto step_pause = 20ms;
  // The keys go down before the button and come up after it, so they are held for the whole drag.
  for (const x_keysym key : held) press_key(key, true);
  move_to(from_x, from_y);
  press_button(true);
  for (int step = 1; step <= steps; ++step) {
    // Each point is worked out from the start, multiplying before dividing, so rounding does not
    // add up and the last step lands exactly on the target. From 100 to 125 the steps are 102,
    // 105, 107 and so on to 125.
    move_to(from_x + (to_x - from_x) * step / steps, from_y + (to_y - from_y) * step / steps);
    std::this_thread::sleep_for(step_pause);
  }
  press_button(false);
  for (auto key = held.rbegin(); key != held.rend(); ++key) press_key(*key, false);
  park_pointer();
}

rgb_image without_pointer_corner(const rgb_image& expected, const rgb_image& seen, double scale) {
  rgb_image result = expected;
  // The corner is given in logical pixels and scaled to those of the images, rounded down. Both
  // images must be at least this large.
  const int corner = static_cast<int>(pointer_corner * scale);
  for (int y = 0; y < corner; ++y) {
    for (int x = 0; x < corner; ++x) {
      // Taking the seen pixels into the expected picture makes the two equal there, so a
      // comparison passes over the place where the parked pointer is drawn.
      result.set(x, y, seen.at(x, y));
    }
  }
  return result;
}

// Tries each position from the top left, row by row, and returns the first exact match. A picture
// larger than the output leaves the loops without a turn and gives nothing.
std::optional<client_area> find_picture(const rgb_image& output, const rgb_image& picture) {
  // The grid's first line across, an eighth of the way down (row 60 of
  // 480), and its first line down, at column 0, meet on the picture's left
  // edge.
  const int first_row = picture.height() / 8;
  const rgb grid = picture.at(0, first_row);
  for (int top = 0; top + picture.height() <= output.height(); ++top) {
    for (int left = 0; left + picture.width() <= output.width(); ++left) {
      // Two pixels of the grid line are checked first, which rules out most positions cheaply; a
      // full comparison of a 640x480 picture may take 307200 pixels.
      if (output.at(left, top + first_row) == grid &&
          output.at(left + 1, top + first_row) == grid && matches_at(output, picture, left, top)) {
        return client_area{left, top};
      }
    }
  }
  return std::nullopt;
}

std::optional<client_area> find_sampled_picture(const rgb_image& output, const rgb_image& picture,
                                                double scale) {
  // The physical pixel at the middle of a logical one, where scaling blends in the neighbours
  // least. At scale 1.5 the logical pixels 0, 1 and 2 are read at 0, 2 and 3; at scale 2 they are
  // read at 1, 3 and 5.
  const auto centre = [scale](int logical) { return static_cast<int>((logical + 0.5) * scale); };
  const auto samples_match = [&](int left, int top) {
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (output.at(centre(left + x), centre(top + y)) != picture.at(x, y)) return false;
      }
    }
    return true;
  };
  const int first_row = picture.height() / 8;
  const rgb grid = picture.at(0, first_row);
  // The search runs in logical pixels: an output 1536 pixels wide at scale 1.5 has 1024 columns.
  const int columns = static_cast<int>(output.width() / scale);
  const int rows = static_cast<int>(output.height() / scale);
  for (int top = 0; top + picture.height() <= rows; ++top) {
    for (int left = 0; left + picture.width() <= columns; ++left) {
      if (output.at(centre(left), centre(top + first_row)) == grid &&
          output.at(centre(left + 1), centre(top + first_row)) == grid &&
          samples_match(left, top)) {
        // Back in physical pixels, rounded down: column 101 at scale 1.5 gives 151.
        return client_area{static_cast<int>(left * scale), static_cast<int>(top * scale)};
      }
    }
  }
  return std::nullopt;
}

bool picture_fills_client_area(const rgb_image& output, const rgb_image& picture,
                               client_area area) {
  const int width = picture.width();
  const int height = picture.height();
  // A place outside the output does not count as black, so a picture that ends at the output's
  // edge counts as filling its window on that side.
  const auto black_at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < output.width() && y < output.height() &&
           output.at(x, y) == black;
  };
  bool left_black = true;
  bool right_black = true;
  // Looks at the lines one pixel outside the picture. A line that is black from end to end is
  // taken for a strip of the window that the picture leaves free, while a single pixel of another
  // colour clears that side. The row above is not looked at.
  for (int y = area.y; y < area.y + height; ++y) {
    left_black = left_black && black_at(area.x - 1, y);
    right_black = right_black && black_at(area.x + width, y);
  }
  bool bottom_black = true;
  for (int x = area.x; x < area.x + width; ++x)
    bottom_black = bottom_black && black_at(x, area.y + height);
  return !left_black && !right_black && !bottom_black;
}

// x, y, width, height
std::vector<std::pair<int, int>> window_sizes_given(const std::string& log) {
  // "0, 0, 640, 480" after the bracket gives 640x480.
  return sizes_requested(log, ".set_window_geometry(");
}

// Only the program asks for an xdg_surface: weston's own shell client has
// a protocol of its own.
bool last_configure_committed(const std::string& log) {
  static constexpr std::string_view request = ".get_xdg_surface(new id xdg_surface@";
  // The last such request counts, so of several windows the newest is followed.
  const auto asked = log.rfind(request);
  if (asked == std::string::npos) return false;
  std::istringstream fields(log.substr(asked + request.size(), log.find(')', asked) - asked));
  int window = 0;
  int surface = 0;
  std::string between;
  // From "21, wl_surface@16" this reads 21 as the xdg_surface, takes the comma as a word, skips
  // past the next "@" and reads 16 as the surface under it.
  fields >> window >> between;
  fields.ignore(std::numeric_limits<std::streamsize>::max(), '@');
  fields >> surface;
  if (!fields) return false;
  // Starts at the latest acknowledgement and looks for a commit of the same surface after it. A
  // commit before it belongs to an earlier state, and a window that has acknowledged nothing gives
  // false. The full stop after the number keeps surface 1 from matching surface 16.
  const auto acknowledged = log.rfind("xdg_surface@" + std::to_string(window) + ".ack_configure(");
  return acknowledged != std::string::npos &&
         log.find(" wl_surface@" + std::to_string(surface) + ".commit()", acknowledged) !=
             std::string::npos;
}

// id, offset, width, height
std::vector<std::pair<int, int>> buffer_sizes_given(const std::string& log) {
  // The request's text ends at the "@", so the new buffer's id is the first number: "12, 0, 640,
  // 480, 2560, 0" gives 640x480, and the stride and format are left unread.
  return sizes_requested(log, ".create_buffer(new id wl_buffer@");
}

std::vector<std::string> titles_given(const std::string& log) {
  static constexpr std::string_view request = ".set_title(\"";
  std::vector<std::string> titles;
  for (auto at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) {
    const auto start = at + request.size();
    const auto end = log.find("\")", start);
    // A title whose end is not in the log yet, as in a line still being written, is left out.
    if (end != std::string::npos) titles.push_back(log.substr(start, end - start));
  }
  return titles;
}

}  // namespace sigdots::e2e
