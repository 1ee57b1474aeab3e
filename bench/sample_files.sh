# shellcheck shell=bash
# Sample files for the benchmark scripts, sourced by them.
#
# Every line is a typical group: the index, counting through 0 to 10000 and
# round again, two zeros and a value with four decimals within the plot's
# height, like 1234,0,0,-12.3456. The values come from a fixed seed, so a
# file of a given size is the same on every run.

# write_sample_lines LINES FILE: the first LINES lines.
write_sample_lines() {
  mawk -v lines="$1" 'BEGIN {
    srand(1)
    for (i = 0; i < lines; i++) printf "%d,0,0,%.4f\n", i % 10001, (rand() - 0.5) * 400
  }' >"$2"
}

# write_sample_bytes BYTES FILE: whole lines until the file holds at least
# BYTES bytes.
write_sample_bytes() {
  mawk -v bytes="$1" 'BEGIN {
    srand(1)
    for (i = 0; size < bytes; i++) {
      line = sprintf("%d,0,0,%.4f", i % 10001, (rand() - 0.5) * 400)
      print line
      size += length(line) + 1
    }
  }' >"$2"
}

# bench_work_directory: a new directory for the files under TMPDIR (/tmp
# when unset), removed by the caller. Where it lies changes the figures:
# wc -l reads a file cached for a disk file system much faster than one in
# tmpfs (/dev/shm), while sigdots reads both alike.
bench_work_directory() {
  mktemp -d "${TMPDIR:-/tmp}/sigdots-bench-XXXXXX"
}

# median: the median of the numbers on standard input, one per line.
median() {
  sort -g | mawk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2
  }'
}
