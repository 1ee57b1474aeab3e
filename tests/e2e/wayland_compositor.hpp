#pragma once

// A Wayland compositor that a test starts for itself, with no X server beside
// it, and what its clients need to reach it. Compositors refuse to run as
// root or want a runtime directory of their user's own, so a test run as
// root runs the compositor, its clients and the program as the user nobody,
// in a runtime directory handed to that user, with copies of the programs
// where that user can reach them: the build tree may be out of reach.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "sigdots_run.hpp"
#include "temporary_directory.hpp"

namespace sigdots::e2e {

class wayland_compositor {
 public:
  // Makes ready the user, the runtime directory and the copies of the
  // program and of `clients`, the tests' own programs that talk to the
  // compositor.
  explicit wayland_compositor(const std::vector<std::filesystem::path>& clients = {});
  // Stops the compositor, even one that a test has paused.
  ~wayland_compositor();
  wayland_compositor(const wayland_compositor&) = delete;
  wayland_compositor& operator=(const wayland_compositor&) = delete;

  // Starts the program `name` from PATH with `arguments`, the clients'
  // environment and `settings` ("NAME=value"), and waits until its Wayland
  // socket is in the runtime directory and `ready`, where given, says that
  // the rest of it is there too. False, with failure() telling why, where it
  // does not get that far in time.
  bool start(const std::string& name, const std::vector<std::string>& arguments,
             const std::vector<std::string>& settings = {},
             const std::function<bool()>& ready = {});

  bool started() const { return started_; }
  const std::string& failure() const { return failure_; }
  test_support::child_process& process() { return process_; }
  const test_support::child_process& process() const { return process_; }

  const std::optional<test_support::user_identity>& identity() const { return identity_; }
  const std::filesystem::path& runtime_directory() const { return runtime_directory_.path(); }
  // The copy of the built program `built` that the compositor's user runs.
  std::filesystem::path client_program(const std::filesystem::path& built) const;

  // The test's environment without the names through which its own desktop,
  // if it has one, would reach the compositor's clients, and with those of
  // this compositor.
  std::vector<std::string> client_environment() const;

  // What a run of the program needs to open its window here.
  const desktop_access& access() const { return access_; }

 private:
  bool copy_programs(const std::vector<std::filesystem::path>& clients);

  std::optional<test_support::user_identity> identity_;
  test_support::temporary_directory runtime_directory_;
  test_support::temporary_directory programs_;
  test_support::child_process process_;
  desktop_access access_;
  bool started_ = false;
  std::string failure_;
};

}  // namespace sigdots::e2e
