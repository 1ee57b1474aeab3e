/*
 * Starts sway headless in a compositor of the test's own and lets the test look at it and act on
 * it. Construction writes sway's configuration, starts sway until it lists an output, then puts a
 * virtual keyboard on its seat; where a step fails, failure_ says why. Windows are read and
 * commanded through swaymsg and pixels through grim, each a short-lived child process started by
 * run_tool. Keys go instead to a keyboard process that stays, as lines over a socket, each
 * answered on its standard output.
 */
#include "wayland_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "program_path.hpp"

namespace sigdots::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Bounds both one run of a tool and the keyboard's answer to one chord.
constexpr auto tool_limit = 5s;

// No X server for the program to fall back to, no bar, no borders: the
// client's area is the window's whole area on the output.
std::string compositor_config(const output_scale& scale) {
  return "xwayland disable\n"
         "output HEADLESS-1 resolution " +
         std::to_string(scale.physical_width) + "x" + std::to_string(scale.physical_height) +
         " position 0 0 scale " + scale.text +
         "\n"
         "default_border none\n"
         "default_floating_border none\n";
}

std::string output_of(const test_support::child_process& program) {
  return program.start_failure() + program.standard_error();
}

// A missing key or a value that is no integer reads as 0, so a node without a pid counts as no
// window.
int number(const json& node, const char* key) {
  const auto found = node.find(key);
  return found != node.end() && found->is_number_integer() ? found->get<int>() : 0;
}

// Every node that stands for a client's window, floating or tiled.
void collect_views(const json& node, std::vector<wayland_view>& views) {
  if (!node.is_object()) return;
  if (number(node, "pid") > 0) {
    // window_rect is relative to the node's rect, so the two are added: a rect at x 100 with a
    // window_rect at x 2 puts the client's area at 102.
    const json rect = node.value("rect", json::object());
    const json window_rect = node.value("window_rect", json::object());
    const auto name = node.find("name");
    views.push_back({name != node.end() && name->is_string() ? name->get<std::string>() : "",
                     number(node, "pid"), node.value("shell", ""),
                     node.value("type", "") == "floating_con", number(node, "fullscreen_mode") != 0,
                     node.value("focused", false), node.value("inhibit_idle", false),
                     number(rect, "x") + number(window_rect, "x"),
                     number(rect, "y") + number(window_rect, "y"), number(window_rect, "width"),
                     number(window_rect, "height")});
  }
  // Sway lists floating windows apart from the tiled ones, so both arrays are walked.
  for (const char* children : {"nodes", "floating_nodes"}) {
    const auto found = node.find(children);
    if (found == node.end() || !found->is_array()) continue;
    for (const json& child : *found) collect_views(child, views);
  }
}

// How often the keyboard has said `word` so far.
std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// A binary PPM (P6) with 8-bit channels, as grim writes it.
std::optional<rgb_image> read_ppm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int width = 0;
  int height = 0;
  int largest = 0;
  in >> magic >> width >> height >> largest;
  // A largest value of 255 means one byte for each channel, which the size check and the pixel
  // loop below rely on.
  if (!in || magic != "P6" || largest != 255 || width <= 0 || height <= 0) return std::nullopt;
  // Taken with get(), as another >> would also skip first pixels whose bytes happen to look like
  // blanks.
  in.get();  // the one blank before the pixels
  const std::streamoff start = in.tellg();
  // The pixels must fill the rest exactly: a 2x1 image needs 6 bytes. The position is negative
  // where the header had nothing after it.
  if (start < 0 || bytes.size() - static_cast<std::size_t>(start) !=
                       static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return std::nullopt;
  }
  rgb_image image(width, height, black);
  const auto* pixel = reinterpret_cast<const std::uint8_t*>(bytes.data() + start);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, pixel += 3) image.set(x, y, {pixel[0], pixel[1], pixel[2]});
  }
  return image;
}

output_scale scale_of_this_run() {
  const char* const text = std::getenv("SIGDOTS_E2E_OUTPUT_SCALE");
  if (text == nullptr || *text == '\0') return {};
  output_scale scale{text, std::strtod(text, nullptr)};
  if (!scale.whole()) {
    // The output's mode is in physical pixels, so it grows with the scale and the logical size
    // stays the same: a logical width of 1000 at scale 1.25 needs 1250.
    scale.physical_width = static_cast<int>(std::lround(output_width * scale.value));
    scale.physical_height = static_cast<int>(std::lround(output_height * scale.value));
  }
  return scale;
}

}  // namespace

wayland_session::wayland_session()
    : scale_(scale_of_this_run()), compositor_({SIGDOTS_TEST_KEYBOARD}) {
  const std::filesystem::path config = compositor_.runtime_directory() / "sway.config";
  // The unnamed stream closes at the end of this statement, so the whole configuration is on disk
  // before sway reads it.
  std::ofstream(config) << compositor_config(scale_);
  const bool started = compositor_.start(
      "sway", {"--config", config.string()},
      {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
       "SWAYSOCK=" + sway_socket().string()},
      [this] {
        // Sway can accept its socket before it has an output. Parsing without exceptions turns a
        // garbled answer into a value that is no array, which counts as not ready yet.
        const auto outputs = run_tool("swaymsg", {"--raw", "--type", "get_outputs"});
        const json list = outputs ? json::parse(*outputs, nullptr, false) : json();
        return list.is_array() && !list.empty();
      });
  if (!started) {
    failure_ = compositor_.failure();
    return;
  }
  // The result can be ignored here, since start_keyboard leaves its reason in failure_.
  start_keyboard(keyboard_);
}

wayland_session::~wayland_session() = default;

// A keyboard ends at the end of its commands.
wayland_session::test_keyboard::~test_keyboard() {
  if (commands_fd >= 0) close(commands_fd);
}

bool wayland_session::start_keyboard(test_keyboard& keyboard, const std::string& seat) {
  // A socket rather than a pipe: a write to a keyboard that has gone must
  // fail rather than end the test with SIGPIPE.
  std::array<int, 2> ends{};
  // Both ends start as close-on-exec: a copy of the test's end in the keyboard or in a later child
  // would keep the keyboard from ever seeing the end of its commands.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    failure_ = "no socket for the keyboard's commands";
    return false;
  }
  // Only the one end goes to the keyboard.
  fcntl(ends[0], F_SETFD, 0);
  std::vector<std::string> arguments{std::to_string(ends[0])};
  if (!seat.empty()) arguments.push_back(seat);
  const bool started =
      keyboard.process.start({compositor_.client_program(SIGDOTS_TEST_KEYBOARD), arguments,
                              client_environment(), "/", compositor_.identity()});
  // With this copy still open, a send to a keyboard that has ended would succeed into a buffer
  // nobody reads.
  close(ends[0]);
  // Kept even after a failed start, so that the keyboard's destructor closes it.
  keyboard.commands_fd = ends[1];
  const auto deadline = std::chrono::steady_clock::now() + desktop_start_limit;
  while (started && !keyboard.process.wait_for_end(desktop_poll_interval) &&
         std::chrono::steady_clock::now() < deadline) {
    if (count_of(keyboard.process.standard_output(), "ready\n") == 1) return true;
  }
  failure_ = "the tests' keyboard did not come onto sway's seat " + seat + ": " +
             output_of(keyboard.process) + (keyboard.process.has_ended() ? " (ended)" : "");
  return false;
}

bool wayland_session::type(test_keyboard& keyboard, const std::vector<std::uint32_t>& chord,
                           const std::string& half) {
  // The chord 29, 46 becomes the line "29 46 ", or "+29 46 " to hold it.
  std::string line = half;
  for (const std::uint32_t key : chord) line += std::to_string(key) + " ";
  line += "\n";
  if (send(keyboard.commands_fd, line.data(), line.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(line.size())) {
    return false;
  }
  // The output read below holds all answers since the keyboard's start, so the third chord is done
  // at the third "typed". An answer that came too late for its own chord is thus not taken for the
  // next one's.
  ++keyboard.chords_sent;
  const auto deadline = std::chrono::steady_clock::now() + tool_limit;
  while (!keyboard.process.wait_for_end(desktop_poll_interval) &&
         std::chrono::steady_clock::now() < deadline) {
    if (count_of(keyboard.process.standard_output(), "typed\n") == keyboard.chords_sent) {
      return true;
    }
  }
  return false;
}

bool wayland_session::press_keys(const std::vector<std::uint32_t>& chord) {
  return type(keyboard_, chord);
}

// The keys stay down, also across press_keys on the same keyboard, until let_go names them.
bool wayland_session::hold_keys(const std::vector<std::uint32_t>& chord) {
  return type(keyboard_, chord, "+");
}

bool wayland_session::let_go(const std::vector<std::uint32_t>& chord) {
  return type(keyboard_, chord, "-");
}

bool wayland_session::add_seat(const std::string& name) {
  if (!run_tool("swaymsg", {"seat", name, "fallback", "false"})) {
    failure_ = "sway made no seat " + name;
    return false;
  }
  // Set only once sway has the seat, as replugging relies on it.
  added_seat_ = name;
  return replug_added_seat_keyboard();
}

// The keyboard before goes as its client is killed.
bool wayland_session::replug_added_seat_keyboard() {
  // With an empty name the keyboard would go onto the first seat offered.
  if (added_seat_.empty()) return false;
  // The assignment destroys the old keyboard before the new one starts, and the new one counts its
  // chords from zero.
  added_seat_keyboard_ = std::make_unique<test_keyboard>();
  return start_keyboard(*added_seat_keyboard_, added_seat_);
}

bool wayland_session::press_keys_on_added_seat(const std::vector<std::uint32_t>& chord) {
  return added_seat_keyboard_ != nullptr && type(*added_seat_keyboard_, chord);
}

std::vector<std::string> wayland_session::client_environment() const {
  auto environment = compositor_.client_environment();
  environment.push_back("SWAYSOCK=" + sway_socket().string());
  return environment;
}

std::filesystem::path wayland_session::sway_socket() const {
  return compositor_.runtime_directory() / "sway-ipc.sock";
}

std::optional<std::string> wayland_session::run_tool(
    const std::string& name, const std::vector<std::string>& arguments) const {
  test_support::child_process tool;
  // The order matters: the end is looked at only once the tool has started and ended in time. A
  // tool that fails or is too slow gives nothing, whatever it printed.
  if (!tool.start(
          {program_in_path(name), arguments, client_environment(), "/", compositor_.identity()}) ||
      !tool.wait_for_end(tool_limit) || !tool.end().exited || tool.end().exit_code != 0) {
    return std::nullopt;
  }
  return tool.standard_output();
}

std::optional<std::vector<wayland_view>> wayland_session::views() const {
  const auto tree = run_tool("swaymsg", {"--raw", "--type", "get_tree"});
  // Nothing means that sway could not be asked; an empty list means that it has no windows.
  if (!tree) return std::nullopt;
  const json root = json::parse(*tree, nullptr, false);
  if (!root.is_object()) return std::nullopt;
  std::vector<wayland_view> found;
  collect_views(root, found);
  return found;
}

std::optional<wayland_view> wayland_session::find_view(const std::string& title) const {
  if (const auto all = views()) {
    for (const wayland_view& view : *all) {
      if (view.title == title) return view;
    }
  }
  return std::nullopt;
}

// A region whose edges fall between physical pixels grim would resample, so
// at a fractional scale it reads the whole output and keeps the physical
// pixels that lie wholly within the rectangle.
std::optional<rgb_image> wayland_session::capture(int x, int y, int width, int height) const {
  if (!scale_.whole()) {
    const auto bytes = run_tool("grim", {"-t", "ppm", "-s", scale_.text, "-"});
    const auto output = bytes ? read_ppm(*bytes) : std::nullopt;
    if (!output) return std::nullopt;
    // Left and top round up, right and bottom down: x 1 and width 2 at scale 1.5 span 1.5 to 4.5,
    // which leaves the physical columns 2 and 3.
    const int left = static_cast<int>(std::ceil(x * scale_.value));
    const int top = static_cast<int>(std::ceil(y * scale_.value));
    const int right = std::min(static_cast<int>((x + width) * scale_.value), output->width());
    const int bottom = std::min(static_cast<int>((y + height) * scale_.value), output->height());
    // A rectangle that is too thin or lies beyond the output can end before it begins; its size is
    // then 0 rather than negative.
    return part_of(*output, {left, top}, std::max(right - left, 0), std::max(bottom - top, 0));
  }
  const std::string region = std::to_string(x) + "," + std::to_string(y) + " " +
                             std::to_string(width) + "x" + std::to_string(height);
  const auto bytes = run_tool("grim", {"-t", "ppm", "-s", scale_.text, "-g", region, "-"});
  if (!bytes) return std::nullopt;
  return read_ppm(*bytes);
}

bool wayland_session::request_close(const std::string& title) const {
  // Sway reads the title as a regular expression; the anchors keep "plot" from also closing "plot
  // 2". True means that swaymsg succeeded, not that the window has gone.
  return run_tool("swaymsg", {"[title=\"^" + title + "$\"] kill"}).has_value();
}

bool wayland_session::set_full_screen(int pid, bool full_screen) const {
  return run_tool("swaymsg", {"[pid=" + std::to_string(pid) + "] fullscreen " +
                              (full_screen ? "enable" : "disable")})
      .has_value();
}

// Until resume_compositor, sway answers no tool, so views, capture and the commands run into
// tool_limit and fail.
bool wayland_session::pause_compositor() const {
  return compositor_.process().send_signal(SIGSTOP);
}

bool wayland_session::resume_compositor() const {
  return compositor_.process().send_signal(SIGCONT);
}

bool wayland_session::kill_compositor() { return compositor_.process().kill(desktop_stop_grace); }

}  // namespace sigdots::e2e
