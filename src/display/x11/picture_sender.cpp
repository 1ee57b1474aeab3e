#include "display/x11/picture_sender.hpp"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "display/picture_sampling.hpp"
#include "display/x11/protocol_units.hpp"
#include "display/x11/replies.hpp"

namespace sigdots {
namespace {

// PutImage's own part of a request, before the pixels.
constexpr std::size_t put_image_header_size = 24;

// Calls `copy(first, length)` for each run of `sources` whose entries
// follow one another (3, 4, 5): one copy of a rectangle serves a run.
template <typename copier>
void for_each_run(std::span<const int> sources, copier copy) {
  std::size_t first = 0;
  for (std::size_t index = 1; index <= sources.size(); ++index) {
    if (index == sources.size() || sources[index] != sources[index - 1] + 1) {
      copy(static_cast<int>(first), static_cast<int>(index - first));
      first = index;
    }
  }
}

}  // namespace

std::size_t x11_picture_sender::image_size() const {
  return packed_row_size(format_, screen_width) * static_cast<std::size_t>(screen_height);
}

bool x11_picture_sender::attached(xcb_void_cookie_t attach) {
  const x11_reply_ptr<xcb_generic_error_t> refusal{xcb_request_check(connection_, attach)};
  return !refusal && xcb_connection_has_error(connection_) == 0;
}

// MIT-SHM 1.2 takes a descriptor of memory that has no name in the system,
// so nothing of it outlives the process, whatever ends it. A server without
// 1.2 refuses the request, and gets a System V segment instead, which is
// removed as soon as the server has attached it: the server's word on it is
// the one round trip.
bool x11_picture_sender::attach_shared_memory() {
  const std::size_t size = image_size();
  const int descriptor = memfd_create("sigdots-picture", MFD_CLOEXEC);
  if (descriptor >= 0) {
    void* const address =
        ftruncate(descriptor, static_cast<off_t>(size)) == 0
            ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0)
            : MAP_FAILED;
    if (address == MAP_FAILED) {
      close(descriptor);
    } else {
      segment_ = xcb_generate_id(connection_);
      // libxcb closes the descriptor once it has gone out.
      if (attached(xcb_shm_attach_fd_checked(connection_, segment_, descriptor, 0))) {
        mapped_memory_ = std::span(static_cast<std::uint8_t*>(address), size);
        image_ = mapped_memory_;
        return true;
      }
      munmap(address, size);
      if (xcb_connection_has_error(connection_) != 0) return false;
    }
  }
  return attach_system_v_segment(size);
}

bool x11_picture_sender::attach_system_v_segment(std::size_t size) {
  const int segment_id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (segment_id < 0) return false;
  void* const address = shmat(segment_id, nullptr, 0);
  // shmat's failure is the address -1.
  if (reinterpret_cast<std::intptr_t>(address) == -1) {
    shmctl(segment_id, IPC_RMID, nullptr);
    return false;
  }
  segment_ = xcb_generate_id(connection_);
  const bool accepted = attached(
      xcb_shm_attach_checked(connection_, segment_, static_cast<std::uint32_t>(segment_id), 1));
  shmctl(segment_id, IPC_RMID, nullptr);
  if (!accepted) {
    shmdt(address);
    segment_ = XCB_NONE;
    return false;
  }
  segment_address_ = address;
  image_ = std::span(static_cast<std::uint8_t*>(address), size);
  return true;
}

void x11_picture_sender::set_up(xcb_connection_t* connection, xcb_window_t window,
                                xcb_gcontext_t graphics, const x11_pixel_format& format,
                                const std::optional<x11_colour_cells>& cells,
                                x11_picture_size largest, std::string_view display_name,
                                bool server_offers_shared_memory) {
  connection_ = connection;
  window_ = window;
  graphics_ = graphics;
  format_ = format;
  cells_ = cells;
  largest_ = largest;
  // Kept within the server's limit for a plain request: a larger one would
  // first ask the server for its extended limit, a round trip.
  request_pixel_bytes_ =
      xcb_get_setup(connection_)->maximum_request_length * x11_request_unit - put_image_header_size;
  own_columns_ = nearest_source_pixels(screen_width, 0, screen_width, screen_width);
  own_rows_ = nearest_source_pixels(screen_height, 0, screen_height, screen_height);
  take_room(may_share_memory(display_name, server_offers_shared_memory));
  // Until the open sets the real palette every index shows black, like the
  // cleared picture.
  apply_palette(palette{});
}

void x11_picture_sender::take_room(bool share_memory) {
  transfer_ = picture_transfer_for(share_memory, share_memory && attach_shared_memory());
  if (transfer_ == x11_picture_transfer::put_image) {
    // A band of at least one picture row, and no more than the picture.
    const std::size_t row_size = packed_row_size(format_, screen_width);
    band_.resize(std::min(row_size * screen_height, std::max(request_pixel_bytes_, row_size)));
    band_.shrink_to_fit();
  }
  create_pixmaps();
}

// Only a window that may show the picture at another size than its own
// needs them.
void x11_picture_sender::create_pixmaps() {
  if (largest_ == x11_picture_size{screen_width, screen_height}) return;
  const auto depth = static_cast<std::uint8_t>(format_.depth);
  picture_pixmap_ = xcb_generate_id(connection_);
  xcb_create_pixmap(connection_, depth, picture_pixmap_, window_, screen_width, screen_height);
  widened_pixmap_ = xcb_generate_id(connection_);
  xcb_create_pixmap(connection_, depth, widened_pixmap_, window_,
                    static_cast<std::uint16_t>(largest_.width), screen_height);
}

void x11_picture_sender::free_pixmaps(bool server_answers) {
  if (server_answers && picture_pixmap_ != XCB_NONE) {
    xcb_free_pixmap(connection_, picture_pixmap_);
    xcb_free_pixmap(connection_, widened_pixmap_);
  }
  picture_pixmap_ = XCB_NONE;
  widened_pixmap_ = XCB_NONE;
}

void x11_picture_sender::release(bool server_answers) {
  if (server_answers && transfer_ == x11_picture_transfer::shared_memory) {
    xcb_shm_detach(connection_, segment_);
  }
  free_pixmaps(server_answers);
  if (segment_address_ != nullptr) shmdt(segment_address_);
  if (!mapped_memory_.empty()) munmap(mapped_memory_.data(), mapped_memory_.size());
  segment_ = XCB_NONE;
  segment_address_ = nullptr;
  mapped_memory_ = {};
  image_ = {};
}

// The segment and the band hold the picture at its own size whatever the
// screen, so only the server's pixmaps change; the rows sent next fill
// them again. The requests go out with the pass's flush.
void x11_picture_sender::make_room(x11_picture_size largest) {
  if (largest == largest_) return;
  free_pixmaps(xcb_connection_has_error(connection_) == 0);
  largest_ = largest;
  create_pixmaps();
}

// A colour map's cells take the new colours, and what the window shows
// changes with them at once.
void x11_picture_sender::apply_palette(const palette& colours) {
  if (!cells_) {
    pixels_ = pixel_bytes_of(colours, format_);
    return;
  }
  std::array<xcb_coloritem_t, palette_size> items{};
  for (int index = 0; index < palette_size; ++index) {
    items[index] = {cells_->cells[index],
                    x11_intensity(colours[index].red),
                    x11_intensity(colours[index].green),
                    x11_intensity(colours[index].blue),
                    XCB_COLOR_FLAG_RED | XCB_COLOR_FLAG_GREEN | XCB_COLOR_FLAG_BLUE,
                    0};
  }
  xcb_store_colors(connection_, cells_->colour_map, palette_size, items.data());
  pixels_ = pixel_bytes_of(cells_->cells, format_);
}

// At its own size the picture goes straight to the window; at any other,
// to the picture's pixmap, from which the server draws it at the area's.
void x11_picture_sender::send(const screen_picture& picture, row_range rows,
                              const x11_picture_area& area) {
  if (area.width == screen_width && area.height == screen_height) {
    put_rows(picture, rows, window_, area.left, area.top);
    return;
  }
  put_rows(picture, rows, picture_pixmap_, 0, 0);
  draw_on_server(rows, area);
}

// The picture's rows `rows` at their own size, the picture's top-left
// corner at `left`, `top` of `target`.
void x11_picture_sender::put_rows(const screen_picture& picture, row_range rows,
                                  xcb_drawable_t target, int left, int top) {
  const int row_count = rows.last - rows.first + 1;
  const std::span<const int> picture_rows = std::span<const int>(own_rows_).subspan(
      static_cast<std::size_t>(rows.first), static_cast<std::size_t>(row_count));
  if (transfer_ == x11_picture_transfer::put_image) {
    put_image_rows(picture, picture_rows, target, left, top + rows.first);
    return;
  }
  const std::size_t row_size = packed_row_size(format_, screen_width);
  pack_rows(picture, own_columns_, picture_rows, pixels_, format_,
            image_.subspan(static_cast<std::size_t>(rows.first) * row_size,
                           static_cast<std::size_t>(row_count) * row_size));
  xcb_shm_put_image(
      connection_, target, graphics_, screen_width, screen_height, 0,
      static_cast<std::uint16_t>(rows.first), screen_width, static_cast<std::uint16_t>(row_count),
      static_cast<std::int16_t>(left), static_cast<std::int16_t>(top + rows.first),
      static_cast<std::uint8_t>(format_.depth), XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
}

void x11_picture_sender::sample_at(int width, int height) {
  if (sampled_columns_.size() == static_cast<std::size_t>(width) &&
      sampled_rows_.size() == static_cast<std::size_t>(height)) {
    return;
  }
  sampled_columns_ = nearest_source_pixels(width, 0, width, screen_width);
  sampled_rows_ = nearest_source_pixels(height, 0, height, screen_height);
}

// From the picture's pixmap, which holds the rows `rows`, each run of the
// area's columns is copied from its picture columns into the widened
// pixmap, and each run of the area's rows that show those picture rows
// from their widened rows into the window.
void x11_picture_sender::draw_on_server(row_range rows, const x11_picture_area& area) {
  sample_at(area.width, area.height);
  const int row_count = rows.last - rows.first + 1;
  const std::span<const int> columns = sampled_columns_;
  for_each_run(columns, [&](int first, int length) {
    xcb_copy_area(connection_, picture_pixmap_, widened_pixmap_, graphics_,
                  static_cast<std::int16_t>(columns[first]), static_cast<std::int16_t>(rows.first),
                  static_cast<std::int16_t>(first), static_cast<std::int16_t>(rows.first),
                  static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(row_count));
  });
  // The area's rows of a picture row lie together, in the picture's order.
  const auto first_shown = std::ranges::lower_bound(sampled_rows_, rows.first);
  const auto end_shown = std::ranges::upper_bound(sampled_rows_, rows.last);
  const std::span<const int> area_rows(first_shown, end_shown);
  const auto top = area.top + static_cast<int>(first_shown - sampled_rows_.begin());
  for_each_run(area_rows, [&](int first, int length) {
    xcb_copy_area(connection_, widened_pixmap_, window_, graphics_, 0,
                  static_cast<std::int16_t>(area_rows[first]), static_cast<std::int16_t>(area.left),
                  static_cast<std::int16_t>(top + first), static_cast<std::uint16_t>(area.width),
                  static_cast<std::uint16_t>(length));
  });
}

// libxcb has written each request's pixels out, or copied them into its
// own buffer, by the time xcb_put_image returns, so the band is free for
// the next one at once.
void x11_picture_sender::put_image_rows(const screen_picture& picture, std::span<const int> rows,
                                        xcb_drawable_t target, int left, int top) {
  const std::size_t row_size = packed_row_size(format_, screen_width);
  const std::size_t rows_per_band = std::max<std::size_t>(1, band_.size() / row_size);
  for (std::size_t sent = 0; sent < rows.size(); sent += rows_per_band) {
    const std::span<const int> band_rows =
        rows.subspan(sent, std::min(rows_per_band, rows.size() - sent));
    pack_rows(picture, own_columns_, band_rows, pixels_, format_, band_);
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, target, graphics_, screen_width,
                  static_cast<std::uint16_t>(band_rows.size()), static_cast<std::int16_t>(left),
                  static_cast<std::int16_t>(top + static_cast<int>(sent)), 0,
                  static_cast<std::uint8_t>(format_.depth),
                  static_cast<std::uint32_t>(band_rows.size() * row_size), band_.data());
  }
}

}  // namespace sigdots
