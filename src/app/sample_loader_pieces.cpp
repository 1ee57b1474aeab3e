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

// What the reading of a piece keeps from field to field: local, so that
// it stays in registers, where the piece's tables in memory might alias it.
struct piece_reading {
  // Field k at k % 4.
  std::array<float, group_fields> recent{};
  // The bits of index_value, for each place.
  std::array<std::uint32_t, group_fields> index_bits{};
};

// The piece's field k with place (7 - k) % 4 is the fourth of a group for
// exactly the place of the piece's first field, (3 - k) mod 4: for that
// place its group began three fields before, inside the piece, with
// `first_value`.
template <std::size_t place>
[[gnu::always_inline]] inline void store_value(piece_findings& found, piece_reading& reading,
                                               float first_value, float value) {
  // A group that selects no entry stores into the spare entry after the
  // table, which nothing reads, and keeps the first number before. Without
  // a branch: half of the fields are values, whose sign no branch guess
  // could follow.
  const std::uint32_t rounded = rounded_first_value(first_value);
  const std::uint32_t inside = 0U - static_cast<std::uint32_t>(rounded < sample_table_size);
  found.tables[place][std::min<std::uint32_t>(rounded, sample_table_size)] = value;
  reading.index_bits[place] =
      (std::bit_cast<std::uint32_t>(first_value) & inside) | (reading.index_bits[place] & ~inside);
}

// The piece's field k, with j = k % 4; false at the end of the piece.
template <std::size_t j>
[[gnu::always_inline]] inline bool take_field(field_reader& reader, piece_findings& found,
                                              piece_reading& reading) {
  if (reader.at_end()) return false;
  const float value = reader.read_value();
  store_value<(group_fields + seam_fields - j) % group_fields>(
      found, reading, reading.recent[(j + 1) % group_fields], value);
  reading.recent[j] = value;
  return true;
}

// Reads every field of the piece once, four at a time, so that each of
// the four reads knows its place and its table.
void read_piece(field_reader& reader, piece_findings& found) {
  for (auto& table : found.tables) table.fill(not_stored);
  piece_reading reading;
  reading.index_bits.fill(not_stored_bits);
  std::array<float, group_fields>& recent = reading.recent;
  std::int64_t k = 0;
  for (; k < seam_fields && !reader.at_end(); ++k) {
    recent[static_cast<std::size_t>(k)] = reader.read_value();
    found.first_fields[static_cast<std::size_t>(k)] = recent[static_cast<std::size_t>(k)];
  }
  if (k == seam_fields && take_field<3>(reader, found, reading)) {
    for (++k;; k += group_fields) {
      if (!take_field<0>(reader, found, reading)) break;
      if (!take_field<1>(reader, found, reading)) {
        k += 1;
        break;
      }
      if (!take_field<2>(reader, found, reading)) {
        k += 2;
        break;
      }
      if (!take_field<3>(reader, found, reading)) {
        k += 3;
        break;
      }
    }
  }
  found.field_count = k;
  for (std::size_t place = 0; place < group_fields; ++place) {
    found.index_value[place] = std::bit_cast<float>(reading.index_bits[place]);
  }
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

// What the reading threads share, under `lock`. Whichever thread has read
// the piece that the merge waits for merges it, and every piece after it
// that is read: no thread waits to merge, and a reading thread waits only
// for a free slot, when it is that far ahead of the merge.
struct shared_load {
  file_text text;
  std::int64_t piece_bytes;
  std::int64_t piece_count;
  std::int64_t slot_count;
  piece_merge* merge;
  std::mutex lock;
  // A slot merged, or the load stopped.
  std::condition_variable slot_merged;
  std::int64_t next_piece = 0;
  std::int64_t merged = 0;
  // A thread merges.
  bool merging = false;
  // The text ended in a piece merged, or the merge stopped there.
  bool stopped = false;
  // The piece that each slot holds, read and not yet merged; -1 for none.
  std::array<std::int64_t, most_slots> slot_piece{};
};

std::size_t slot_of(const shared_load& load, std::int64_t piece) {
  return static_cast<std::size_t>(piece % load.slot_count);
}

// Merges the pieces read in file order from the one that the merge waits
// for, as long as they are read; `held` holds the lock.
void merge_read_pieces(shared_load& load, std::unique_lock<std::mutex>& held) {
  load.merging = true;
  for (std::size_t slot = slot_of(load, load.merged);
       !load.stopped && load.slot_piece[slot] == load.merged; slot = slot_of(load, load.merged)) {
    held.unlock();
    const bool more = load.merge->take(slots[slot]);
    held.lock();
    load.slot_piece[slot] = -1;
    ++load.merged;
    load.stopped = !more;
    load.slot_merged.notify_all();
  }
  load.merging = false;
}

// The next piece that has a free slot, read and merged, until none is
// left.
void read_pieces(shared_load& load) {
  field_reader reader;
  std::unique_lock<std::mutex> held(load.lock);
  while (!load.stopped && load.next_piece != load.piece_count) {
    const std::int64_t piece = load.next_piece++;
    load.slot_merged.wait(held,
                          [&] { return load.stopped || piece < load.merged + load.slot_count; });
    if (load.stopped) return;
    held.unlock();
    const std::int64_t begin = piece * load.piece_bytes;
    reader.open_piece(load.text, begin, begin + load.piece_bytes);
    read_piece(reader, slots[slot_of(load, piece)]);
    held.lock();
    load.slot_piece[slot_of(load, piece)] = piece;
    if (!load.merging) merge_read_pieces(load, held);
  }
}

void read_pieces_on_own_thread(shared_load& load) {
  const alternate_signal_stack fault_stack;
  keep_process_signals_off_this_thread();
  read_pieces(load);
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
  const std::int64_t piece_count = (text.size_bytes + piece_bytes - 1) / piece_bytes;
  // No thread is started that would find no piece left.
  const auto threads = static_cast<int>(std::clamp<std::int64_t>(
      std::min<std::int64_t>(reading_threads, piece_count), 1, most_reading_threads));
  piece_merge merge(samples);
  shared_load load;
  load.text = text;
  load.piece_bytes = piece_bytes;
  load.piece_count = piece_count;
  load.slot_count = threads * slots_per_thread;
  load.merge = &merge;
  load.slot_piece.fill(-1);

  // The calling thread is one of the readers.
  std::array<std::thread, most_reading_threads - 1> others;
  int started = 0;
  for (; started < threads - 1; ++started) {
    try {
      others[static_cast<std::size_t>(started)] =
          std::thread(read_pieces_on_own_thread, std::ref(load));
    } catch (const std::system_error&) {
      break;
    }
  }
  read_pieces(load);
  for (int i = 0; i < started; ++i) others[static_cast<std::size_t>(i)].join();
  merge.finish();
  count_samples(samples);
}

}  // namespace sigdots
