#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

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

}  // namespace sigdots::e2e
