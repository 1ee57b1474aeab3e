# shellcheck shell=bash
# Sample files for the benchmark scripts, sourced by them.
#
# Every line is a group: the index, counting through 0 to 10000 and round
# again, two zeros and a value within the plot's height, like
# 1234,0,0,-12.3456. The values come from a fixed seed, so a file of a given
# size and form is the same on every run.
#
# Value forms, as printf writes them:
#   typical   four decimals, %.4f       -12.3456
#   integers  whole numbers, %d         -12
#   decimals2 two decimals, %.2f        -12.35
#   digits6   6 significant, %.6g       -12.3456
#   digits9   9 significant, %.9g       -12.3456001
#   exponent  exponent form, %.6e       -1.234560e+01
# shellcheck disable=SC2034  # the scripts that source this file use it
sample_forms=(integers decimals2 digits6 digits9 exponent)

# sample_format FORM: the printf format of a value form.
sample_format() {
  case $1 in
    typical) echo '%.4f' ;;
    integers) echo '%d' ;;
    decimals2) echo '%.2f' ;;
    digits6) echo '%.6g' ;;
    digits9) echo '%.9g' ;;
    exponent) echo '%.6e' ;;
    *)
      echo "sample_files.sh: no value form $1" >&2
      return 2
      ;;
  esac
}

# write_sample_lines LINES FILE [FORM]: the first LINES lines, in the
# typical form unless FORM names another.
write_sample_lines() {
  local format
  format=$(sample_format "${3:-typical}")
  mawk -v lines="$1" -v format="$format" 'BEGIN {
    srand(1)
    line_format = "%d,0,0," format "\n"
    for (i = 0; i < lines; i++) printf line_format, i % 10001, (rand() - 0.5) * 400
  }' >"$2"
}

# write_sample_bytes BYTES FILE [FORM]: the lines of one round of indices
# (10001 lines), repeated until the file holds at least BYTES bytes. The
# file is written as cp and cat write, in large pieces: how a file was
# written decides how the page cache holds it, and wc -l reads a file that
# was written line by line much more slowly than a copied one.
write_sample_bytes() {
  local round=$2.round piece=$2.piece rounds i
  write_sample_lines 10001 "$round" "${3:-typical}"
  rounds=$((($1 + $(stat -c %s "$round") - 1) / $(stat -c %s "$round")))
  # Pieces of 64 rounds, some 10 MB, then the rounds left over.
  for ((i = 0; i < 64; i++)); do cat "$round"; done >"$piece"
  {
    for ((i = 0; i < rounds / 64; i++)); do cat "$piece"; done
    for ((i = 0; i < rounds % 64; i++)); do cat "$round"; done
  } >"$2"
  rm -f "$round" "$piece"
}

# bench_work_directory: a new directory for the files under TMPDIR (/tmp
# when unset), removed by the caller. Where it lies changes the figures:
# wc -l reads a file cached for a disk file system much faster than one in
# tmpfs (/dev/shm), while sigdots reads both alike.
# require_built FILE...: ends the calling script when a program that it
# times has not been built.
require_built() {
  local file
  for file in "$@"; do
    if [ ! -x "$file" ]; then
      echo "$(basename "$0"): $file is missing; build it first" >&2
      exit 2
    fi
  done
}

bench_work_directory() {
  mktemp -d "${TMPDIR:-/tmp}/sigdots-bench-XXXXXX"
}

# median: the median of the numbers on standard input, one per line.
median() {
  sort -g | mawk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2
  }'
}
