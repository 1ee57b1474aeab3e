#pragma once

// The load of a large sample file on several threads at once: its text cut
// into pieces from line start to line start (input/text_source.hpp), each
// piece read on its own, and the pieces' findings merged in file order into
// exactly the table, the last group's numbers and the count that one pass
// of the load loop gives.
//
// A piece does not know how many fields came before it, so it does not know
// which place in its group (0 to 3) its first field takes. It is read for
// the place that the field counts of the pieces before it give when they
// are all read, and otherwise for a likely one, the place of the last
// piece whose place is known (0 all through a file of one group to a
// line); and for all four places at once while such guesses miss, as in a
// file whose groups run across lines. For each place that it is read for
// it keeps the last value that its groups stored at each entry, and the
// first number of its last group that selected an entry; and its field
// count, its first three fields and its last three, which are the same
// for every place. Once the pieces before it are read, their counts give
// its true place, and a piece read for another one is read again for it,
// on the first thread free. So a field costs what it costs in one pass,
// where a reading for every place costs some 15 % more. The merge takes
// each piece in file order: it completes the group that runs across the
// seam from the first fields, takes the entries of the piece's place, and
// keeps the last fields for the group that runs on into the next piece.
// The first piece whose text was cut (a byte 26, a failed read) ends the
// text; the pieces after it are no text.

#include <cstdint>

#include "app/sample_loader.hpp"
#include "input/text_source.hpp"

namespace sigdots {

// Below this size threads do not pay: the file is read in one pass, and no
// thread is started (bench/README.md has the measure).
inline constexpr std::int64_t piece_load_smallest_bytes = std::int64_t{2} << 20;
// The size of the pieces of a file of `size_bytes` read on `threads`
// threads: some eight pieces for each thread, so that a thread that the
// machine runs more slowly takes fewer of them, but at least 1 MiB, so that
// a piece's fixed work (its tables made empty, its merge) stays small
// beside its reading, and at most 8 MiB, so that a thread that the machine
// holds back for a while holds up the others' pieces only once they are far
// ahead of it.
std::int64_t load_piece_bytes(std::int64_t size_bytes, int threads);
// At most this many reading threads, whatever the processors: a piece
// keeps up to four tables of 40 kB, and past this many the reading of the
// page cache, not the reading of the numbers, sets the pace.
inline constexpr int most_reading_threads = 16;

// Loads the whole of `text` into `samples` as load_samples's one pass would,
// in pieces of `piece_bytes` (at least 1) read on `reading_threads` threads,
// the calling one among them. Every other thread has ended when it
// returns. A pending end request stops the reading, and leaves the samples
// incomplete for the caller's safe point, which ends the program.
void load_in_pieces(loaded_samples& samples, file_text text, std::int64_t piece_bytes,
                    int reading_threads);

}  // namespace sigdots
