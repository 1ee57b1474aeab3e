#include "app/sample_loader_pieces.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "input/field_reader.hpp"
#include "process/fault_signals.hpp"

namespace sigdots {
namespace {

constexpr int group_fields = 4;
// The fields of a piece that may belong to a group begun in the piece
// before, or to one that goes on into the next.
constexpr int seam_fields = group_fields - 1;

// An entry that a piece's groups did not store holds this value, which no
// field ever gives: a signalling NaN. A field's value comes from an integer,
// or from a double by a conversion, which makes every NaN a quiet one.
constexpr std::uint32_t not_stored_bits = 0x7f800001;
const float not_stored = std::bit_cast<float>(not_stored_bits);

bool stored(float entry) { return std::bit_cast<std::uint32_t>(entry) != not_stored_bits; }

// What one piece gives, for each place (0 to 3) that its first field may
// take in its group.
struct piece_findings {
  // The last value that the piece's groups stored at each entry, or
  // not_stored; and a spare entry.
  std::array<std::array<float, sample_table_size + 1>, group_fields> tables;
  // The first number of the piece's last group that selected an entry, or
  // not_stored.
  std::array<float, group_fields> index_value;
  std::int64_t field_count;
  std::array<float, seam_fields> first_fields;
  // Field k of the piece at k % 3.
  std::array<float, seam_fields> last_fields;
  // The text ended in this piece.
  bool cut;
};

// The piece's field k with place (7 - k) % 4 is the fourth of a group for
// exactly the place of the piece's first field, (3 - k) mod 4: for that
// place its group began three fields before, inside the piece, with
// `first_value`.
template <std::size_t place>
[[gnu::always_inline]] inline void store_value(piece_findings& found, float first_value,
                                               float value) {
  // A group that selects no entry stores into the spare entry after the
  // table, which nothing reads, and keeps the first number before.
  const std::uint32_t mask = table_index_mask(first_value);
  found.tables[place][sample_table_index_or(first_value, mask, sample_table_size)] = value;
  const std::uint32_t kept = std::bit_cast<std::uint32_t>(found.index_value[place]);
  found.index_value[place] =
      std::bit_cast<float>((std::bit_cast<std::uint32_t>(first_value) & mask) | (kept & ~mask));
}

// The piece's field k, with j = k % 4 and the fields before it in `recent`
// (field k at k % 4); false at the end of the piece. Inlined, so that the
// four fields before stay in registers.
template <std::size_t j>
[[gnu::always_inline]] inline bool take_field(field_reader& reader, piece_findings& found,
                                              std::array<float, group_fields>& recent) {
  if (reader.at_end()) return false;
  const float value = reader.read_value();
  store_value<(group_fields + seam_fields - j) % group_fields>(
      found, recent[(j + 1) % group_fields], value);
  recent[j] = value;
  return true;
}

// Reads every field of the piece once, four at a time, so that each of
// the four reads knows its place and its table.
void read_piece(field_reader& reader, piece_findings& found) {
  for (auto& table : found.tables) table.fill(not_stored);
  found.index_value.fill(not_stored);
  std::array<float, group_fields> recent{};
  std::int64_t k = 0;
  for (; k < seam_fields && !reader.at_end(); ++k) {
    recent[static_cast<std::size_t>(k)] = reader.read_value();
    found.first_fields[static_cast<std::size_t>(k)] = recent[static_cast<std::size_t>(k)];
  }
  if (k == seam_fields && take_field<3>(reader, found, recent)) {
    for (++k;; k += group_fields) {
      if (!take_field<0>(reader, found, recent)) break;
      if (!take_field<1>(reader, found, recent)) {
        k += 1;
        break;
      }
      if (!take_field<2>(reader, found, recent)) {
        k += 2;
        break;
      }
      if (!take_field<3>(reader, found, recent)) {
        k += 3;
        break;
      }
    }
  }
  found.field_count = k;
  for (std::int64_t j = std::max<std::int64_t>(k - seam_fields, 0); j < k; ++j) {
    found.last_fields[static_cast<std::size_t>(j) % seam_fields] =
        recent[static_cast<std::size_t>(j) % group_fields];
  }
  found.cut = reader.cut();
}

// The pieces' findings, in file order, into the samples: what the load
// loop does group by group, done piece by piece.
class piece_merge {
 public:
  explicit piece_merge(loaded_samples& samples) : samples_(samples) {}

  // False once the text has ended in this piece: the pieces after it are no
  // text.
  bool take(const piece_findings& found) {
    const std::int64_t count = found.field_count;
    const int place = pending_;
    // The fields that complete the group begun before the piece.
    const std::int64_t seam = std::min<std::int64_t>(count, (group_fields - place) % group_fields);
    for (std::int64_t i = 0; i < seam; ++i)
      take_field(found.first_fields[static_cast<std::size_t>(i)]);
    if (count > seam) {
      const auto at = static_cast<std::size_t>(place);
      store_entries(found.tables[at]);
      if (stored(found.index_value[at])) samples_.sample_index = found.index_value[at];
      // The group that goes on into the next piece.
      for (std::int64_t j = count - (count - seam) % group_fields; j < count; ++j) {
        take_field(found.last_fields[static_cast<std::size_t>(j) % seam_fields]);
      }
    }
    for (std::int64_t j = std::max<std::int64_t>(count - seam_fields, 0); j < count; ++j) {
      last_fields_[static_cast<std::size_t>((fields_ + j) % seam_fields)] =
          found.last_fields[static_cast<std::size_t>(j) % seam_fields];
    }
    fields_ += count;
    return !found.cut;
  }

  // The last group: its fields 2 and 3, and, when the text ended inside
  // it, its reads after the end, which give 0.
  void finish() {
    if (pending_ != 0) {
      std::fill(group_.begin() + pending_, group_.end(), 0.0f);
      samples_.second_value = group_[1];
      samples_.third_value = group_[2];
      store_group();
    } else if (fields_ != 0) {
      samples_.second_value = last_fields_[static_cast<std::size_t>((fields_ - 3) % seam_fields)];
      samples_.third_value = last_fields_[static_cast<std::size_t>((fields_ - 2) % seam_fields)];
    }
  }

 private:
  void take_field(float value) {
    group_[static_cast<std::size_t>(pending_++)] = value;
    if (pending_ == group_fields) store_group();
  }

  void store_group() {
    if (const std::optional<std::size_t> index = sample_table_index(group_[0])) {
      samples_.table[*index] = group_[3];
      samples_.sample_index = group_[0];
    }
    pending_ = 0;
  }

  void store_entries(const std::array<float, sample_table_size + 1>& table) {
    for (std::size_t index = 0; index < sample_table_size; ++index) {
      if (stored(table[index])) samples_.table[index] = table[index];
    }
  }

  loaded_samples& samples_;
  // The fields of the group under way, pending_ of them.
  std::array<float, group_fields> group_{};
  int pending_ = 0;
  std::int64_t fields_ = 0;
  // Field n of the text at n % 3.
  std::array<float, seam_fields> last_fields_{};
};

// Each reading thread may be ahead of the merge by a piece or so, as the
// machine runs some threads later than others.
constexpr int slots_per_thread = 2;
constexpr int most_slots = most_reading_threads * slots_per_thread;

// Static, like the samples: no allocation that could fail, and the slots
// that a load does not use cost no memory.
std::array<piece_findings, most_slots> slots;

// What the reading threads and the merging one share, under `lock`.
struct shared_load {
  file_text text;
  std::int64_t piece_bytes;
  std::int64_t piece_count;
  std::int64_t slot_count;
  std::mutex lock;
  // A piece read, or a slot merged, or the load stopped.
  std::condition_variable piece_read;
  std::condition_variable slot_merged;
  std::int64_t next_piece = 0;
  std::int64_t merged = 0;
  bool stopped = false;
  // The piece that each slot holds, read and not yet merged; -1 for none.
  std::array<std::int64_t, most_slots> slot_piece{};
};

void open_piece(field_reader& reader, const shared_load& load, std::int64_t piece) {
  const std::int64_t begin = piece * load.piece_bytes;
  reader.open_piece(load.text, begin, begin + load.piece_bytes);
}

piece_findings& slot_of(const shared_load& load, std::int64_t piece) {
  return slots[static_cast<std::size_t>(piece % load.slot_count)];
}

// A reading thread: the next piece that has a free slot, until none is left.
void read_pieces(shared_load& load) {
  const alternate_signal_stack fault_stack;
  keep_process_signals_off_this_thread();
  field_reader reader;
  for (;;) {
    std::int64_t piece = 0;
    {
      std::unique_lock<std::mutex> held(load.lock);
      if (load.stopped || load.next_piece == load.piece_count) return;
      piece = load.next_piece++;
      load.slot_merged.wait(held,
                            [&] { return load.stopped || piece < load.merged + load.slot_count; });
      if (load.stopped) return;
    }
    open_piece(reader, load, piece);
    read_piece(reader, slot_of(load, piece));
    {
      const std::lock_guard<std::mutex> held(load.lock);
      load.slot_piece[static_cast<std::size_t>(piece % load.slot_count)] = piece;
    }
    load.piece_read.notify_one();
  }
}

// The merge of the pieces as the threads read them, in file order.
void merge_pieces(shared_load& load, piece_merge& merge) {
  for (std::int64_t piece = 0; piece < load.piece_count; ++piece) {
    const auto slot = static_cast<std::size_t>(piece % load.slot_count);
    {
      std::unique_lock<std::mutex> held(load.lock);
      load.piece_read.wait(held, [&] { return load.slot_piece[slot] == piece; });
    }
    const bool more = merge.take(slots[slot]);
    {
      const std::lock_guard<std::mutex> held(load.lock);
      load.slot_piece[slot] = -1;
      load.merged = piece + 1;
      load.stopped = !more;
    }
    load.slot_merged.notify_all();
    if (!more) return;
  }
}

}  // namespace

std::int64_t load_piece_bytes(std::int64_t size_bytes, int threads) {
  constexpr std::int64_t smallest_piece_bytes = std::int64_t{1} << 20;
  constexpr std::int64_t largest_piece_bytes = std::int64_t{8} << 20;
  constexpr std::int64_t pieces_per_thread = 8;
  return std::clamp(size_bytes / (std::max(threads, 1) * pieces_per_thread), smallest_piece_bytes,
                    largest_piece_bytes);
}

void load_in_pieces(loaded_samples& samples, file_text text, std::int64_t piece_bytes,
                    int reading_threads) {
  const int threads = std::clamp(reading_threads, 0, most_reading_threads);
  shared_load load;
  load.text = text;
  load.piece_bytes = piece_bytes;
  load.piece_count = (text.size_bytes + piece_bytes - 1) / piece_bytes;
  load.slot_count = std::max(threads * slots_per_thread, 1);
  load.slot_piece.fill(-1);

  std::array<std::thread, most_reading_threads> readers;
  int started = 0;
  for (; started < threads; ++started) {
    try {
      readers[static_cast<std::size_t>(started)] = std::thread(read_pieces, std::ref(load));
    } catch (const std::system_error&) {
      break;
    }
  }

  piece_merge merge(samples);
  if (started == 0) {
    // No thread: this one reads the pieces in turn.
    static field_reader reader;
    for (std::int64_t piece = 0; piece < load.piece_count; ++piece) {
      open_piece(reader, load, piece);
      read_piece(reader, slots[0]);
      if (!merge.take(slots[0])) break;
    }
  } else {
    merge_pieces(load, merge);
    {
      const std::lock_guard<std::mutex> held(load.lock);
      load.stopped = true;
    }
    load.slot_merged.notify_all();
    for (int i = 0; i < started; ++i) readers[static_cast<std::size_t>(i)].join();
  }
  merge.finish();
  count_samples(samples);
}

}  // namespace sigdots
