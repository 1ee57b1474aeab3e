#pragma once

#include <filesystem>
#include <string_view>

namespace sigdots::e2e {

// The programs of a desktop come from PATH, as a shell would find them; a
// name found nowhere comes back as it is, and its start then fails.
std::filesystem::path program_in_path(std::string_view name);

}  // namespace sigdots::e2e
