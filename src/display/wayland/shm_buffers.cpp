/*
 * Lays the window's picture buffers end to end in one shared memory file, which program and
 * compositor both map. create makes them anew, free_buffer picks one that the compositor does not
 * hold, and the release event makes a held one free again. Each buffer gathers in stale the rows
 * marked since, as it may be several pictures behind.
 */
#include "display/wayland/shm_buffers.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace sigdots {
namespace {

constexpr int bytes_per_pixel = 4;

void take_release(void* data, wl_buffer*) { static_cast<shm_buffers::buffer*>(data)->held = false; }

constexpr wl_buffer_listener release_listener{take_release};

// Sealed against shrinking, so that a compositor that maps the file never
// meets the end of its memory under a buffer.
int sealed_file(std::size_t size) {
  const int file = memfd_create("sigdots-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return -1;
  // The size is set first, as the seal against growing would refuse it afterwards.
  if (ftruncate(file, static_cast<off_t>(size)) != 0 ||
      fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(file);
    return -1;
  }
  return file;
}

}  // namespace

bool shm_buffers::create(wl_shm* shm, int width, int height) {
  release();
  const int stride = width * bytes_per_pixel;
  // At 640 by 480 the stride is 2560 bytes and a buffer 1228800, so the second one starts at that
  // offset, 307200 pixels in.
  const std::size_t buffer_size = static_cast<std::size_t>(stride) * height;
  if (width <= 0 || height <= 0) return false;
  size_ = buffer_size * buffers_.size();
  const int file = sealed_file(size_);
  if (file < 0) return false;
  memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (memory_ == MAP_FAILED) {
    // mmap fails with MAP_FAILED, not null; release would otherwise try to unmap it.
    memory_ = nullptr;
    close(file);
    return false;
  }
  wl_shm_pool* const pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(size_));
  // The mapping and the descriptor sent to the compositor keep the memory without this one.
  close(file);
  for (std::size_t index = 0; index < buffers_.size(); ++index) {
    buffer& each = buffers_[index];
    each.handle = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(index * buffer_size),
                                            width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(each.handle, &release_listener, &each);
    each.pixels = {static_cast<std::uint32_t*>(memory_) + index * buffer_size / bytes_per_pixel,
                   buffer_size / bytes_per_pixel};
    each.held = false;
    // New memory holds no picture yet, so every row has to be drawn.
    each.stale = all_picture_rows;
  }
  // The buffers keep the pool's memory alive on the compositor's side.
  wl_shm_pool_destroy(pool);
  return true;
}

// The compositor keeps whatever it still shows of a destroyed buffer.
void shm_buffers::release() {
  for (buffer& each : buffers_) {
    if (each.handle != nullptr) wl_buffer_destroy(each.handle);
    each = {};
  }
  if (memory_ != nullptr) munmap(memory_, size_);
  memory_ = nullptr;
  size_ = 0;
}

void shm_buffers::mark_stale(row_range rows) {
  for (buffer& each : buffers_) {
    each.stale = rows_joined(each.stale, rows);
  }
}

// Null while the compositor holds all the buffers, and before create has succeeded.
shm_buffers::buffer* shm_buffers::free_buffer() {
  const auto found = std::ranges::find_if(
      buffers_, [](const buffer& each) { return each.handle != nullptr && !each.held; });
  return found == buffers_.end() ? nullptr : &*found;
}

}  // namespace sigdots
