/*
 * Prepares the user, directory and program copies a compositor needs, then starts it and polls
 * until it can be reached. Trouble in the constructor is kept as text in failure_, and start()
 * gives up at once when there is any. The environment in access_ grows in two steps: the runtime
 * directory during construction, the socket's name when start() succeeds, so a client's
 * environment has to be taken after that.
 */
#include "wayland_compositor.hpp"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>

#include "program_path.hpp"

namespace sigdots::e2e {
namespace {

// The name of the Wayland socket in a runtime directory that holds only one.
std::string wayland_socket_name(const std::filesystem::path& directory) {
  std::error_code error;
  // A directory that cannot be opened gives an empty range here, and so an empty name.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    // The lock file beside the socket, such as wayland-1.lock, has the same prefix; the file type
    // tells them apart.
    if (name.starts_with("wayland-") && entry.is_socket(error)) return name;
  }
  return {};
}

}  // namespace

wayland_compositor::wayland_compositor(const std::vector<std::filesystem::path>& clients) {
  const std::filesystem::path& directory = runtime_directory_.path();
  access_.environment = {"XDG_RUNTIME_DIR=" + directory.string()};
  // Without root identity_ stays empty, so client_program() gives the built paths themselves and
  // nothing is copied.
  if (geteuid() != 0) return;
  const passwd* const nobody = getpwnam("nobody");
  if (nobody == nullptr) {
    failure_ = "a compositor does not run as root, and there is no user nobody to run it as";
    return;
  }
  // Set before copy_programs(), whose target paths depend on it.
  identity_ = test_support::user_identity{nobody->pw_uid, nobody->pw_gid};
  access_.identity = identity_;
  if (chown(directory.c_str(), identity_->user_id, identity_->group_id) != 0) {
    failure_ = "the runtime directory cannot be handed to the user nobody";
    return;
  }
  copy_programs(clients);
}

wayland_compositor::~wayland_compositor() {
  // A stopped process keeps SIGTERM pending until it is continued.
  process_.send_signal(SIGCONT);
  process_.send_signal(SIGTERM);
  process_.wait_for_end(desktop_stop_grace);
}

bool wayland_compositor::copy_programs(const std::vector<std::filesystem::path>& clients) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(programs_.path(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  // The window's title comes from the program's file name, which stays.
  access_.program = client_program(SIGDOTS_BINARY);
  bool copied = !error && fs::copy_file(SIGDOTS_BINARY, access_.program, error);
  for (const fs::path& client : clients) {
    // After the first failure no further copy is tried, so error still holds its message. Two
    // clients with the same file name count as a failure, since copy_file does not overwrite.
    copied = copied && fs::copy_file(client, client_program(client), error);
  }
  if (!copied) failure_ = "the programs cannot be copied for the user nobody: " + error.message();
  return copied;
}

std::filesystem::path wayland_compositor::client_program(const std::filesystem::path& built) const {
  return identity_ ? programs_.path() / built.filename() : built;
}

std::vector<std::string> wayland_compositor::client_environment() const {
  auto environment = test_support::environment_without(
      {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SWAYSOCK", "I3SOCK"});
  environment.insert(environment.end(), access_.environment.begin(), access_.environment.end());
  return environment;
}

bool wayland_compositor::start(const std::string& name, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& settings,
                               const std::function<bool()>& ready) {
  if (!failure_.empty()) return false;
  auto environment = client_environment();
  environment.insert(environment.end(), settings.begin(), settings.end());
  if (process_.start({program_in_path(name), arguments, environment, "/", identity_})) {
    const auto deadline = std::chrono::steady_clock::now() + desktop_start_limit;
    std::string socket;
    // Waiting on the compositor between the checks keeps its output flowing.
    while (!process_.wait_for_end(desktop_poll_interval) &&
           std::chrono::steady_clock::now() < deadline) {
      if (socket.empty()) socket = wayland_socket_name(runtime_directory_.path());
      if (socket.empty() || (ready && !ready())) continue;
      access_.environment.push_back("WAYLAND_DISPLAY=" + socket);
      started_ = true;
      return true;
    }
  }
  // Reached when the process could not be started, ended early or ran out of time.
  failure_ = name + " did not start: " + process_.start_failure() + process_.standard_error();
  return false;
}

}  // namespace sigdots::e2e
