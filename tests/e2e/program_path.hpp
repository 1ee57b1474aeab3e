#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"

namespace sigdots::e2e {

// A desktop's programs (its server, compositor or window manager, and the
// tests' own clients of it) get this long to be ready after their start and
// to end after SIGTERM, and are looked at this often while they start.
inline constexpr std::chrono::milliseconds desktop_start_limit = std::chrono::seconds{10};
inline constexpr std::chrono::milliseconds desktop_stop_grace = std::chrono::seconds{2};
inline constexpr std::chrono::milliseconds desktop_poll_interval{10};

// The programs of a desktop come from PATH, as a shell would find them; a
// name found nowhere comes back as it is, and its start then fails.
std::filesystem::path program_in_path(std::string_view name);

// Starts the program `name` from PATH, which tells on a descriptor of its own
// that it is ready, the descriptor's number standing in place of "{fd}" in
// its arguments; the line it writes there, or nothing when it wrote none in
// time. It runs as `identity` where one is given.
std::string start_and_read_line(
    test_support::child_process& program, std::string_view name,
    const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    const std::optional<test_support::user_identity>& identity = std::nullopt);

}  // namespace sigdots::e2e
