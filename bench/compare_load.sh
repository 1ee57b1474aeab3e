#!/usr/bin/env bash
# How long sigdots takes to load a large sample file, as a multiple of
# wc -l on the same file: whole-process wall time with a warm page cache.
# With no display, sigdots loads the whole file and then fails at the
# window step (exit code 1), so its time is the load and its fixed start-up.
# Each run times wc -l and then sigdots, one right after the other, and the
# multiple is the median over the runs of sigdots's time over wc -l's in the
# same run, so that a machine that speeds up or slows down between runs
# moves both.
#
# Files: 100 MB in each of five value forms (sample_files.sh), and 1 GB in
# one of them, written under TMPDIR (default /tmp) in large pieces, as cp
# and cat write (how a file was written moves wc -l's time), and removed at
# the end. Then the peak resident memory of such runs on the typical
# 10001-line file (about 170 KB), a 100 MB and the 1 GB file.
#
# Exits non-zero when sigdots takes more than 10 times wc -l on any file, or
# when a larger file's peak exceeds the small file's by more than the noise
# of a reading (see peak_kib).
# Usage: [TMPDIR=dir] bench/compare_load.sh [program] [runs]
#        (defaults: build/sigdots, 7)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
runs=${2:-7}
limit_ratio=10
limit_memory_kib=256
typical_lines=10001
large_bytes=100000000
huge_bytes=1000000000
huge_form=digits6

require_built "$program"
scripts/install-deps.sh run mawk time util-linux

work=$(bench_work_directory)
trap 'rm -rf "$work"' EXIT
echo "compare_load.sh: writing the sample files in $work"
mkdir "$work/typical"
write_sample_lines "$typical_lines" "$work/typical/sigdots.txt"
for form in "${sample_forms[@]}"; do
  mkdir "$work/100MB-$form"
  write_sample_bytes "$large_bytes" "$work/100MB-$form/sigdots.txt" "$form"
done
mkdir "$work/1GB-$huge_form"
for ((i = 0; i < huge_bytes / large_bytes; i++)); do
  cat "$work/100MB-$huge_form/sigdots.txt"
done >"$work/1GB-$huge_form/sigdots.txt"

# run_tool TOOL FOLDER: each tool runs in the file's folder, so that sigdots
# finds its file there. No display: the window step fails.
run_tool() {
  case $1 in
    wc) env -C "$2" wc -l sigdots.txt ;;
    sigdots) env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C "$2" "$program" ;;
  esac
}

# Wall time of one run in milliseconds. sigdots must end at the window step
# with its report; anything else means it did not load the file.
time_run() {
  local tool=$1 folder=$2 start end status=0
  start=$EPOCHREALTIME
  run_tool "$tool" "$folder" >/dev/null 2>"$work/stderr" || status=$?
  end=$EPOCHREALTIME
  if [ "$tool" = sigdots ] && { [ "$status" -ne 1 ] || ! grep -q 'at line 16 of' "$work/stderr"; }; then
    echo "compare_load.sh: sigdots ended with $status, not at the window step:" >&2
    cat "$work/stderr" >&2
    exit 2
  fi
  mawk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}

# measure FOLDER: runs the pairs and prints "wc_ms sigdots_ms ratio
# ns_per_line", the medians over the runs.
measure() {
  local folder=$1 run wc_ms sigdots_ms lines
  lines=$(wc -l <"$folder/sigdots.txt")
  # Warms the page cache and the programs.
  cat "$folder/sigdots.txt" >/dev/null
  time_run wc "$folder" >/dev/null
  time_run sigdots "$folder" >/dev/null
  : >"$work/pairs"
  for ((run = 0; run < runs; run++)); do
    wc_ms=$(time_run wc "$folder")
    sigdots_ms=$(time_run sigdots "$folder")
    echo "$wc_ms $sigdots_ms" >>"$work/pairs"
  done
  printf '%s %s %s %s\n' \
    "$(mawk '{ print $1 }' "$work/pairs" | median)" \
    "$(mawk '{ print $2 }' "$work/pairs" | median)" \
    "$(mawk '{ print $2 / $1 }' "$work/pairs" | median)" \
    "$(mawk -v lines="$lines" '{ print $2 * 1e6 / lines }' "$work/pairs" | median)"
}

failed=0
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$runs pairs each; medians of the runs, the multiple of each run's own wc -l"
printf '%-7s %-10s %10s %12s %10s %12s\n' file form "wc -l ms" "sigdots ms" "x wc -l" "ns per line"
for name in "${sample_forms[@]/#/100MB-}" "1GB-$huge_form"; do
  folder=$work/$name
  read -r wc_ms sigdots_ms ratio ns_per_line < <(measure "$folder")
  printf '%-7s %-10s %10.1f %12.1f %10.1f %12.1f\n' \
    "${name%%-*}" "${name#*-}" "$wc_ms" "$sigdots_ms" "$ratio" "$ns_per_line"
  if ! mawk -v r="$ratio" -v limit="$limit_ratio" 'BEGIN { exit r > limit ? 1 : 0 }'; then
    echo "compare_load.sh: sigdots takes more than $limit_ratio times wc -l on $name" >&2
    failed=1
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Peak resident memory in KiB, the median of five runs. Address space
# randomisation moves the libraries and the heap from run to run, which
# alone changes the peak by some hundred KiB; setarch -R turns it off. Even
# so, identical runs read up to some 128 KiB apart: the kernel counts a
# process's resident pages in batches, per CPU, and the dynamic loader and
# SDL's libraries bring in pages by the run's timing. The runs are printed
# too. Memory that grew with the file would show as megabytes: the 1 GB
# file has 6000 times the lines of the small one.
peak_kib() {
  local run
  for run in 1 2 3 4 5; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C "$1" \
      /usr/bin/time -f %M -o "$work/peak" setarch -R "$program" 2>/dev/null || true
    # The last line; a line about the exit code comes before it.
    tail -n 1 "$work/peak"
  done >"$work/peaks"
  echo "peak RSS runs (KiB) in $(basename "$1"): $(tr '\n' ' ' <"$work/peaks")" >&2
  median <"$work/peaks"
}
typical_kib=$(peak_kib "$work/typical")
typical_size=$(stat -c %s "$work/typical/sigdots.txt")
echo "peak RSS: $typical_kib KiB for the $typical_lines-line file ($typical_size bytes)"
for folder in "$work/100MB-$huge_form" "$work/1GB-$huge_form"; do
  peak=$(peak_kib "$folder")
  size=$(stat -c %s "$folder/sigdots.txt")
  echo "peak RSS: $peak KiB for $(basename "$folder") ($size bytes):" \
    "$((peak - typical_kib)) KiB more, limit $limit_memory_kib KiB"
  if [ $((peak - typical_kib)) -gt "$limit_memory_kib" ]; then
    echo "compare_load.sh: the peak grows with the file" >&2
    failed=1
  fi
done
exit "$failed"
