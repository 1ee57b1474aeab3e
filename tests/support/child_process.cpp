/*
 * Runs a program as a child process, gathers what it writes to standard output and standard error,
 * and records how it ended. start forks, the child sets up its user, streams and directory and
 * execs, and a pipe that closes on exec tells the parent whether that worked. wait_for_end then
 * alternates between collect_output, which empties both pipes, and reap, which notes the end. pid_
 * and ended_ guard the calls that signal or wait: once the child is reaped, its number may belong
 * to another process.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace sigdots::test_support {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A child can end without waking the poll, for instance when a process it started still holds the
// pipes. The slice bounds how long that goes unnoticed.
constexpr milliseconds poll_slice{5};

struct pipe_ends {
  int read_fd = -1;
  int write_fd = -1;
};

bool open_pipe(pipe_ends& ends) {
  std::array<int, 2> fds{};
  // Close-on-exec on both ends: only the copies that dup2 makes on 0, 1 and 2, which do not carry
  // the flag, reach the new program.
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return false;
  ends = {fds[0], fds[1]};
  return true;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The pointers lead into `strings`, which must outlive the result unchanged. The null at the end
// is what execve stops at.
std::vector<char*> pointer_list(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Between fork and exec only async-signal-safe calls; a failure goes back to
// the parent as an errno value through `report_fd`, closed by the exec.
[[noreturn]] void become_child(const char* program, char* const* argv, char* const* envp,
                               const char* working_directory, const user_identity* identity,
                               int input_fd, int output_fd, int error_fd, int report_fd) {
  // The signal mask survives fork and exec, so a signal blocked in the parent would stay blocked
  // in the program under test.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The group first: once the user is no longer root, it could not be changed.
  const bool identity_taken =
      identity == nullptr || (::setgroups(0, nullptr) == 0 && ::setgid(identity->group_id) == 0 &&
                              ::setuid(identity->user_id) == 0);
  if (identity_taken && ::dup2(input_fd, 0) >= 0 && ::dup2(output_fd, 1) >= 0 &&
      ::dup2(error_fd, 2) >= 0 && ::chdir(working_directory) == 0) {
    ::execve(program, argv, envp);
  }
  // The chain stops at its first failure, so errno still belongs to the call that failed, be it
  // setuid, chdir or execve.
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(report_fd, &error, sizeof error);
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be written twice.
  _exit(127);
}

}  // namespace

child_process::~child_process() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  close_pipes();
}

bool child_process::start(const child_command& command) {
  std::vector<std::string> argument_strings{command.program.string()};
  argument_strings.insert(argument_strings.end(), command.arguments.begin(),
                          command.arguments.end());
  std::vector<std::string> environment_strings = command.environment;
  // Built before the fork, because allocating memory in the child would not be async-signal-safe.
  const std::vector<char*> argv = pointer_list(argument_strings);
  const std::vector<char*> envp = pointer_list(environment_strings);
  const std::string program = command.program.string();
  const std::string working_directory = command.working_directory.string();

  pipe_ends output, error, report;
  const int input_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input_fd < 0 || !open_pipe(output) || !open_pipe(error) || !open_pipe(report)) {
    start_failure_ = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    become_child(program.c_str(), argv.data(), envp.data(), working_directory.c_str(),
                 command.identity ? &*command.identity : nullptr, input_fd, output.write_fd,
                 error.write_fd, report.write_fd);
  }
  // Saved at once, since the closes below may overwrite errno.
  const int fork_error = errno;
  ::close(input_fd);
  // While the parent held a write end, the pipes would never report their end, and the read from
  // the report pipe below would wait forever.
  close_fd(output.write_fd);
  close_fd(error.write_fd);
  close_fd(report.write_fd);
  output_fd_ = output.read_fd;
  error_fd_ = error.read_fd;
  if (pid_ < 0) {
    start_failure_ = std::string("fork: ") + std::strerror(fork_error);
    close_fd(report.read_fd);
    close_pipes();
    return false;
  }
  ::fcntl(output_fd_, F_SETFL, O_NONBLOCK);
  ::fcntl(error_fd_, F_SETFL, O_NONBLOCK);
  // The report pipe closes empty on a successful exec.
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report.read_fd, &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close_fd(report.read_fd);
  if (got > 0) {
    start_failure_ = "exec " + program + ": " + std::strerror(exec_error);
    // The child is on its way to _exit(127); this reaps it.
    wait_for_end(milliseconds{1000});
    return false;
  }
  return true;
}

bool child_process::send_signal(int signal_number) const {
  return pid_ > 0 && !ended_ && ::kill(pid_, signal_number) == 0;
}

bool child_process::kill(std::chrono::milliseconds timeout) {
  const bool sent = send_signal(SIGKILL);
  // The wait comes first so that it happens even if no signal could be sent. For a child reaped
  // earlier the result is false, although it is gone.
  return wait_for_end(timeout) && sent;
}

bool child_process::has_file_open(const std::filesystem::path& path) const {
  if (pid_ <= 0 || ended_) return false;
  std::error_code error;
  // The links under /proc/<pid>/fd show resolved paths, so the wanted one is resolved before
  // comparing.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  const std::filesystem::path fd_directory = "/proc/" + std::to_string(pid_) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fd_directory, error)) {
    std::error_code link_error;
    if (std::filesystem::read_symlink(entry.path(), link_error) == wanted) return true;
  }
  return false;
}

bool child_process::wait_for_end(milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  while (!ended_) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    // With a timeout of zero the loop stops before it polls or reaps, and the answer is what was
    // known already.
    if (left <= milliseconds{0}) break;
    collect_output(std::min(left, poll_slice));
    if (reap()) collect_output(milliseconds{0});  // what was left in the pipes
  }
  return ended_;
}

void child_process::collect_output(milliseconds timeout) {
  // poll ignores a negative descriptor, so with both streams closed this is a plain sleep.
  std::array<pollfd, 2> fds{{{output_fd_, POLLIN, 0}, {error_fd_, POLLIN, 0}}};
  ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
  const std::array<std::pair<int*, std::string*>, 2> streams{
      {{&output_fd_, &standard_output_}, {&error_fd_, &standard_error_}}};
  for (const auto& [fd, text] : streams) {
    std::array<char, 65536> buffer;
    // Both pipes are emptied whatever poll said, as a child blocked on a full one could not go on.
    // At the end of a stream close_fd sets the member to -1, which also ends this loop.
    while (*fd >= 0) {
      const ssize_t got = ::read(*fd, buffer.data(), buffer.size());
      if (got > 0) {
        text->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0) {
        close_fd(*fd);
      } else if (errno != EINTR) {
        break;  // EAGAIN: nothing more for now
      }
    }
  }
}

bool child_process::reap() {
  int status = 0;
  // WNOHANG gives 0 while the child still runs.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  ended_ = true;
  end_.exited = WIFEXITED(status);
  // An exit with code 3 gives true, 3 and 0; a death by SIGKILL gives false, -1 and 9.
  end_.exit_code = end_.exited ? WEXITSTATUS(status) : -1;
  end_.signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return true;
}

void child_process::close_pipes() {
  close_fd(output_fd_);
  close_fd(error_fd_);
}

std::vector<std::string> environment_without(std::initializer_list<std::string_view> names) {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    // Whole names are compared: leaving out PATH drops "PATH=/bin" but keeps "PATH_INFO=x".
    if (std::find(names.begin(), names.end(), name) == names.end()) kept.emplace_back(text);
  }
  return kept;
}

std::vector<std::string> preloading(const std::filesystem::path& library) {
  // AddressSanitizer refuses to start when another library is loaded ahead of its runtime, unless
  // this check is off. The setting goes last, so it wins over an earlier one: "detect_leaks=0"
  // becomes "detect_leaks=0:verify_asan_link_order=0".
  const char* const asan_options = std::getenv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" + library.string(),
          "ASAN_OPTIONS=" + std::string(asan_options == nullptr ? "" : asan_options) +
              ":verify_asan_link_order=0"};
}

}  // namespace sigdots::test_support
