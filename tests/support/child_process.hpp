#pragma once

// Runs a program as a child process with its own arguments, environment and
// working directory, collects every byte that it writes to standard output
// and standard error, and tells how it ended. Standard input is /dev/null.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sigdots::test_support {

// A user and group to run a program as (the test must run as root).
struct user_identity {
  uid_t user_id;
  gid_t group_id;
};

struct child_command {
  std::filesystem::path program;
  // After the program's own name, which the child gets as its first argument.
  std::vector<std::string> arguments;
  // The whole environment, "NAME=value" entries.
  std::vector<std::string> environment;
  std::filesystem::path working_directory;
  // Nothing: the test's own user. Otherwise the child drops every group and
  // takes this identity before it changes to the working directory.
  std::optional<user_identity> identity = std::nullopt;
};

struct child_end {
  bool exited = false;  // by exit; otherwise by signal_number
  int exit_code = -1;
  int signal_number = 0;
};

class child_process {
 public:
  child_process() = default;
  // A child still running is killed (SIGKILL) and reaped.
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  // False when the child could not be created or its program not executed
  // (the reason is in start_failure()).
  bool start(const child_command& command);

  pid_t pid() const { return pid_; }
  bool send_signal(int signal_number) const;

  // Collects output until the child has ended, or for `timeout` at most.
  // True when it has ended; then end() tells how. Also serves to let a child
  // run for a while without its pipes filling up.
  bool wait_for_end(std::chrono::milliseconds timeout);
  // SIGKILL, then the wait for its end: true when it was sent and the child
  // has ended.
  bool kill(std::chrono::milliseconds timeout);

  // Whether the running child holds `path` open (looked up in /proc), so a
  // test can tell that it has come as far as opening a file.
  bool has_file_open(const std::filesystem::path& path) const;

  bool has_ended() const { return ended_; }
  const child_end& end() const { return end_; }
  const std::string& standard_output() const { return standard_output_; }
  const std::string& standard_error() const { return standard_error_; }
  const std::string& start_failure() const { return start_failure_; }

 private:
  void collect_output(std::chrono::milliseconds timeout);
  bool reap();
  void close_pipes();

  pid_t pid_ = -1;
  int output_fd_ = -1;
  int error_fd_ = -1;
  bool ended_ = false;
  child_end end_;
  std::string standard_output_;
  std::string standard_error_;
  std::string start_failure_;
};

// This process's environment without the entries of `names`.
std::vector<std::string> environment_without(std::initializer_list<std::string_view> names);

// The entries that preload `library` into a program, in place of the
// LD_PRELOAD and ASAN_OPTIONS entries of this process. The library then
// comes first in the program's list of libraries, which AddressSanitizer
// would otherwise refuse in a checked build.
std::vector<std::string> preloading(const std::filesystem::path& library);

}  // namespace sigdots::test_support
