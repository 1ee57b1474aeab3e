#pragma once

// The surface's two buffers, in one shared-memory file of the program's own:
// while the compositor holds one (until its release), the next picture goes
// into the other. Each buffer remembers the picture's rows that changed
// since it was last drawn, so that it is brought up to date whole.

#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "display/screen.hpp"

namespace sigdots {

class shm_buffers {
 public:
  struct buffer {
    wl_buffer* handle = nullptr;
    std::span<std::uint32_t> pixels;
    // Between the commit that hands it to the compositor and its release.
    bool held = false;
    // The picture's rows that it does not show yet.
    std::optional<row_range> stale;
  };

  shm_buffers() = default;
  shm_buffers(const shm_buffers&) = delete;
  shm_buffers& operator=(const shm_buffers&) = delete;
  ~shm_buffers() { release(); }

  // Two buffers of `width` x `height` XRGB8888 pixels, black, each stale in
  // every row; false when the memory cannot be had.
  bool create(wl_shm* shm, int width, int height);
  bool created() const { return memory_ != nullptr; }
  void release();

  // Rows that every buffer is to draw again.
  void mark_stale(row_range rows);
  // A buffer that the compositor does not hold; none while it holds both.
  buffer* free_buffer();

 private:
  std::array<buffer, 2> buffers_{};
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace sigdots
