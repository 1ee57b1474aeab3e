#include "test_platform.hpp"

namespace sigdots::test_support {

// Windows has no FIFO in its file system, and no device file to link to.
bool make_fifo(const std::filesystem::path&) { return false; }

bool link_to_endless_device(const std::filesystem::path&) { return false; }

}  // namespace sigdots::test_support
