// The two buffers against a compositor in the test's own process
// (libwayland-server with its wl_shm), which takes them and releases them
// as a real one does: a buffer that the compositor has released takes the
// next picture, so the window never runs out of buffers.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-server.h>

#include <array>
#include <cstring>
#include <vector>

#include "display/wayland/shm_buffers.hpp"

namespace sigdots {
namespace {

class in_process_compositor {
 public:
  in_process_compositor() {
    if (server_ == nullptr || wl_display_init_shm(server_) != 0) return;
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) return;
    client_ = wl_client_create(server_, ends[0]);
    display_ = wl_display_connect_to_fd(ends[1]);
    if (client_ == nullptr || display_ == nullptr) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registry_listener, this);
    exchange();
  }
  ~in_process_compositor() {
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
    // The display lets go of its clients' resources only through their
    // destruction.
    if (server_ != nullptr) {
      wl_display_destroy_clients(server_);
      wl_display_destroy(server_);
    }
  }
  in_process_compositor(const in_process_compositor&) = delete;
  in_process_compositor& operator=(const in_process_compositor&) = delete;

  wl_shm* shm() const { return shm_; }

  // The requests out to the compositor, and its answers back and dispatched.
  void exchange() {
    wl_display_flush(display_);
    wl_event_loop_dispatch(wl_display_get_event_loop(server_), 0);
    wl_display_flush_clients(server_);
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    wl_display_read_events(display_);
    wl_display_dispatch_pending(display_);
  }

  // The compositor's side of the client's buffers, in the order they were
  // made.
  std::vector<wl_resource*> buffers() const {
    std::vector<wl_resource*> found;
    wl_client_for_each_resource(
        client_,
        [](wl_resource* resource, void* data) {
          if (std::strcmp(wl_resource_get_class(resource), "wl_buffer") == 0) {
            static_cast<std::vector<wl_resource*>*>(data)->push_back(resource);
          }
          return WL_ITERATOR_CONTINUE;
        },
        &found);
    return found;
  }

 private:
  static void add_global(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
      static_cast<in_process_compositor*>(data)->shm_ =
          static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
  }
  static constexpr wl_registry_listener registry_listener{
      add_global, [](void*, wl_registry*, std::uint32_t) {}};

  wl_display* server_ = wl_display_create();
  wl_client* client_ = nullptr;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
};

// What the window does with the buffer it commits.
shm_buffers::buffer* hand_over(shm_buffers& buffers) {
  shm_buffers::buffer* const free = buffers.free_buffer();
  if (free != nullptr) free->held = true;
  return free;
}

TEST(wayland_shm_buffers, a_buffer_that_the_compositor_releases_takes_the_next_picture) {
  in_process_compositor compositor;
  ASSERT_NE(compositor.shm(), nullptr);
  shm_buffers buffers;
  ASSERT_TRUE(buffers.create(compositor.shm(), screen_width, screen_height));
  compositor.exchange();
  const std::vector<wl_resource*> held = compositor.buffers();
  ASSERT_EQ(held.size(), 2U);

  shm_buffers::buffer* const first = hand_over(buffers);
  shm_buffers::buffer* const second = hand_over(buffers);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(buffers.free_buffer(), nullptr) << "both are the compositor's";

  // Many pictures, each released once the next is out, as a compositor
  // does that shows the newest.
  for (int picture = 0; picture < 6; ++picture) {
    wl_buffer_send_release(held[static_cast<std::size_t>(picture % 2)]);
    compositor.exchange();
    EXPECT_NE(hand_over(buffers), nullptr) << "no buffer for picture " << picture + 3;
  }
}

}  // namespace
}  // namespace sigdots
