#pragma once

// libxcb's replies and errors are the caller's to free.

#include <cstdlib>
#include <memory>

namespace sigdots {

struct free_x11_reply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename reply>
using x11_reply_ptr = std::unique_ptr<reply, free_x11_reply>;

}  // namespace sigdots
