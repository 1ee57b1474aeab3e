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

// The places that a piece is read for, one bit for each: one place, or
// all four.
using place_set = unsigned;
constexpr place_set every_place = (1U << group_fields) - 1;
constexpr place_set only(int place) { return 1U << place; }

// What one piece gives, for each place (0 to 3) that it was read for its
// first field to take in its group. The field count and the fields kept
// are the same for every place.
struct piece_findings {
  // The last value that the piece's groups stored at each entry, or
  // not_stored; and a spare entry. Only the tables of the places read for
  // are written, so that a slot read for one place touches the memory of
  // one table.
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

// Stores, for `place`, the value of a group's fourth field, whose group
// began with `first_value`.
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

// The piece's field k, with j = k % 4; false at the end of the piece. Field
// k is the fourth of a group for exactly one place of the piece's first
// field, the one for which (place + k) % 4 is 3, (7 - j) % 4: for that
// place its group began three fields before, inside the piece, and its
// value is stored when the piece is read for that place.
template <place_set places, std::size_t j>
[[gnu::always_inline]] inline bool take_field(field_reader& reader, piece_findings& found,
                                              piece_reading& reading) {
  if (reader.at_end()) return false;
  const float value = reader.read_value();
  constexpr std::size_t ending = (group_fields + seam_fields - j) % group_fields;
  if constexpr ((places & only(ending)) != 0) {
    store_value<ending>(found, reading, reading.recent[(j + 1) % group_fields], value);
  }
  reading.recent[j] = value;
  return true;
}

// Reads every field of the piece once, four at a time, so that each of
// the four reads knows the place for which it ends a group.
template <place_set places>
void read_piece_for(field_reader& reader, piece_findings& found) {
  for (std::size_t place = 0; place < group_fields; ++place) {
    if ((places & only(static_cast<int>(place))) != 0) found.tables[place].fill(not_stored);
  }
  piece_reading reading;
  reading.index_bits.fill(not_stored_bits);
  std::array<float, group_fields>& recent = reading.recent;
  std::int64_t k = 0;
  for (; k < seam_fields && !reader.at_end(); ++k) {
    recent[static_cast<std::size_t>(k)] = reader.read_value();
    found.first_fields[static_cast<std::size_t>(k)] = recent[static_cast<std::size_t>(k)];
  }
  if (k == seam_fields && take_field<places, 3>(reader, found, reading)) {
    for (++k;; k += group_fields) {
      if (!take_field<places, 0>(reader, found, reading)) break;
      if (!take_field<places, 1>(reader, found, reading)) {
        k += 1;
        break;
      }
      if (!take_field<places, 2>(reader, found, reading)) {
        k += 2;
        break;
      }
      if (!take_field<places, 3>(reader, found, reading)) {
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

void read_piece(field_reader& reader, piece_findings& found, place_set places) {
  switch (places) {
    case only(0):
      read_piece_for<only(0)>(reader, found);
      break;
    case only(1):
      read_piece_for<only(1)>(reader, found);
      break;
    case only(2):
      read_piece_for<only(2)>(reader, found);
      break;
    case only(3):
      read_piece_for<only(3)>(reader, found);
      break;
    default:
      read_piece_for<every_place>(reader, found);
      break;
  }
}

// The pieces' findings, in file order, into the samples: what the load
// loop does group by group, done piece by piece.
class piece_merge {
 public:
  explicit piece_merge(loaded_samples& samples) : samples_(samples) {}

  // Takes a piece read for the place that the fields before it give its
  // first field. False once the text has ended in this piece: the pieces
  // after it are no text.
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

// Where the piece that a slot holds stands.
enum class slot_stage : std::uint8_t {
  free,
  reading,
  read,
  // Read for a place that the fields before it have shown wrong, to be
  // read again for the right one.
  wanted_again,
};

// What the reading threads know of the piece that a slot holds, under the
// load's lock: the slot's findings themselves belong to the thread that
// reads them until it is read.
struct slot_state {
  std::int64_t piece = -1;
  slot_stage stage = slot_stage::free;
  // The places that it is read for, or the one it is wanted again for.
  place_set places = only(0);
  // Its place was not known when it was first read, and this was the
  // likely one; until the place is known.
  bool guessed = false;
  int guess = 0;
  // As its findings, from its last reading.
  std::int64_t field_count = 0;
  bool cut = false;
};

// The guesses whose miss makes the pieces whose place is unknown be read
// for every place: 2 of the last 8. A miss costs a second reading of the
// piece, a reading for every place some 15 % more than a reading for one.
constexpr int guesses_weighed = 8;
constexpr int misses_for_every_place = 2;

// What the reading threads share, under `lock`. A piece is read for the
// places that places_to_read gives; once the pieces before it are read, a
// piece read for a wrong place is read again for the right one, by the
// first thread free. Whichever thread has read the piece that the merge
// waits for merges it, and every piece after it that is read for its
// place: no thread waits to merge, and a reading thread waits only for a
// free slot, when it is that far ahead of the merge.
struct shared_load {
  file_text text;
  std::int64_t piece_bytes;
  std::int64_t piece_count;
  std::int64_t slot_count;
  piece_merge* merge;
  std::mutex lock;
  // A slot merged or wanted again, or the load stopped.
  std::condition_variable work;
  std::int64_t next_piece = 0;
  std::int64_t merged = 0;
  // The fields of the pieces merged.
  std::int64_t merged_fields = 0;
  // Slots wanted again.
  int wanted_again = 0;
  // The place of the last piece whose place is known.
  int likely_place = 0;
  // Whether each of the last guesses missed, the last in bit 0.
  std::uint32_t misses = 0;
  // A thread merges.
  bool merging = false;
  // The text ended in a piece merged, or the merge stopped there.
  bool stopped = false;
  std::array<slot_state, most_slots> slot{};
};

slot_state& state_of(shared_load& load, std::int64_t piece) {
  return load.slot[static_cast<std::size_t>(piece % load.slot_count)];
}

piece_findings& findings_of(const shared_load& load, std::int64_t piece) {
  return slots[static_cast<std::size_t>(piece % load.slot_count)];
}

// Works out the place of each piece's first field from the merge on, as
// far as `last` and as long as the pieces before are read; weighs the
// guesses, and wants again each piece read for another place. Returns the
// place of `last`, or -1 while a piece before it is unread, or cut.
int check_places(shared_load& load, std::int64_t last) {
  std::int64_t fields = load.merged_fields;
  for (std::int64_t piece = load.merged;; ++piece) {
    const auto place = static_cast<int>(fields % group_fields);
    load.likely_place = place;
    if (piece == last) return place;
    slot_state& state = state_of(load, piece);
    if (state.stage == slot_stage::free) return -1;
    if (state.guessed) {
      state.guessed = false;
      load.misses = (load.misses << 1U) | static_cast<std::uint32_t>(state.guess != place);
    }
    if (state.stage == slot_stage::reading) return -1;
    if (state.stage == slot_stage::read && (state.places & only(place)) == 0) {
      state.stage = slot_stage::wanted_again;
      state.places = only(place);
      ++load.wanted_again;
      load.work.notify_all();
    }
    // The pieces after a cut one are no text, and are not merged.
    if (state.cut) return -1;
    fields += state.field_count;
  }
}

// The places to read a new piece for: its place when the pieces before it
// are read; otherwise the place of the last piece whose place is known, as
// in a file of one group to a line or of a line that breaks the groups now
// and then; and every place while such guesses miss.
place_set places_to_read(shared_load& load, slot_state& state) {
  const int known = check_places(load, state.piece);
  state.guessed = known < 0;
  if (!state.guessed) return only(known);
  state.guess = load.likely_place;
  const std::uint32_t weighed = load.misses & ((1U << guesses_weighed) - 1);
  if (std::popcount(weighed) >= misses_for_every_place) return every_place;
  return only(state.guess);
}

// Merges the pieces read in file order from the one that the merge waits
// for, as long as they are read for their place; `held` holds the lock.
void merge_read_pieces(shared_load& load, std::unique_lock<std::mutex>& held) {
  load.merging = true;
  while (!load.stopped && load.merged != load.piece_count) {
    // A piece may have been read while the piece before it was merged.
    check_places(load, load.next_piece);
    slot_state& state = state_of(load, load.merged);
    if (state.piece != load.merged || state.stage != slot_stage::read) break;
    held.unlock();
    const piece_findings& found = findings_of(load, load.merged);
    const bool more = load.merge->take(found);
    held.lock();
    load.merged_fields += found.field_count;
    state.stage = slot_stage::free;
    ++load.merged;
    load.stopped = !more;
    load.work.notify_all();
  }
  load.merging = false;
}

// The piece wanted again nearest the merge, or -1.
std::int64_t piece_wanted_again(shared_load& load) {
  if (load.wanted_again == 0) return -1;
  for (std::int64_t piece = load.merged; piece != load.next_piece; ++piece) {
    if (state_of(load, piece).stage == slot_stage::wanted_again) return piece;
  }
  return -1;
}

// Pieces wanted again first, then the next piece that has a free slot,
// read and merged, until all are merged or the text has ended.
void read_pieces(shared_load& load) {
  field_reader reader;
  std::unique_lock<std::mutex> held(load.lock);
  for (;;) {
    load.work.wait(held, [&] {
      return load.stopped || load.merged == load.piece_count || load.wanted_again != 0 ||
             (load.next_piece != load.piece_count &&
              load.next_piece < load.merged + load.slot_count);
    });
    if (load.stopped || load.merged == load.piece_count) return;
    std::int64_t piece = piece_wanted_again(load);
    if (piece >= 0) {
      --load.wanted_again;
    } else {
      piece = load.next_piece++;
      slot_state& fresh = state_of(load, piece);
      fresh.piece = piece;
      fresh.places = places_to_read(load, fresh);
    }
    slot_state& state = state_of(load, piece);
    state.stage = slot_stage::reading;
    const place_set places = state.places;
    held.unlock();
    const std::int64_t begin = piece * load.piece_bytes;
    reader.open_piece(load.text, begin, begin + load.piece_bytes);
    piece_findings& found = findings_of(load, piece);
    read_piece(reader, found, places);
    held.lock();
    state.stage = slot_stage::read;
    state.field_count = found.field_count;
    state.cut = found.cut;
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
