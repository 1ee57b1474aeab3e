#!/usr/bin/env bash
# How long sigdots takes to load a large sample file, beside wc -l and mawk
# on the same file: whole-process wall time with a warm page cache, the
# median of several runs taken in turns, and each as a multiple of wc -l.
# With no display, sigdots loads the whole file and then fails at the
# window step (exit code 1), so its time is the load and its fixed start-up.
# Then the peak resident memory of such a run on the typical 10001-line file
# (about 170 KB) and on a 1 GB file.
#
# Files: 100 MB and 1 GB of typical lines, written under TMPDIR (default
# /tmp) by the same generator and removed at the end. How a file was written
# counts: the page cache keeps a file written in large pieces (cp, cat) in
# larger blocks, which wc -l reads much faster than the generator's file. mawk, which takes some
# seconds per run on the 1 GB file, runs at most three times there. Exits
# non-zero when sigdots takes more than 15 times wc -l on either file, or
# when the two peaks differ by more than 64 KiB.
# Usage: [TMPDIR=dir] bench/compare_load.sh [program] [runs]
#        (defaults: build/sigdots, 7)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
runs=${2:-7}
limit_ratio=15
limit_memory_kib=64
typical_lines=10001
large_bytes=100000000
huge_bytes=1000000000
slow_runs=3

if [ ! -x "$program" ]; then
  echo "compare_load.sh: $program is missing; build it first" >&2
  exit 2
fi
scripts/install-deps.sh run mawk time util-linux

work=$(bench_work_directory)
trap 'rm -rf "$work"' EXIT
mkdir "$work/typical" "$work/100MB" "$work/1GB"
echo "compare_load.sh: writing the sample files in $work"
write_sample_lines "$typical_lines" "$work/typical/sigdots.txt"
write_sample_bytes "$large_bytes" "$work/100MB/sigdots.txt"
write_sample_bytes "$huge_bytes" "$work/1GB/sigdots.txt"

# run_tool TOOL FOLDER: each tool runs in the file's folder, so that sigdots
# finds its file there. No display: the window step fails. mawk reads every
# line's fields as numbers, as sigdots does.
tools=(wc mawk sigdots)
# shellcheck disable=SC2016  # the $ are mawk's fields
run_tool() {
  case $1 in
    wc) env -C "$2" wc -l sigdots.txt ;;
    mawk) env -C "$2" mawk -F, '{ value[$1 + 0] = $4 + 0 } END { print NR }' sigdots.txt ;;
    sigdots) env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C "$2" "$program" ;;
  esac
}
label() { if [ "$1" = wc ]; then echo "wc -l"; else echo "$1"; fi; }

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

failed=0
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-7s %-12s %12s %10s %12s\n' file tool "median ms" "x wc -l" "ns per line"
for name in 100MB 1GB; do
  folder=$work/$name
  lines=$(wc -l <"$folder/sigdots.txt")
  # Warms the page cache and the programs.
  cat "$folder/sigdots.txt" >/dev/null
  time_run wc "$folder" >/dev/null
  time_run sigdots "$folder" >/dev/null
  for tool in "${tools[@]}"; do : >"$work/times_$tool"; done
  for ((run = 0; run < runs; run++)); do
    for tool in "${tools[@]}"; do
      if [ "$tool" = mawk ] && [ "$name" = 1GB ] && [ "$run" -ge "$slow_runs" ]; then continue; fi
      time_run "$tool" "$folder" >>"$work/times_$tool"
    done
  done
  wc_ms=$(median <"$work/times_wc")
  for tool in "${tools[@]}"; do
    ms=$(median <"$work/times_$tool")
    mawk -v file="$name" -v tool="$(label "$tool")" -v ms="$ms" -v wc="$wc_ms" -v lines="$lines" 'BEGIN {
      printf "%-7s %-12s %12.1f %10.1f %12.1f\n", file, tool, ms, ms / wc, ms * 1e6 / lines
    }'
  done
  sigdots_ms=$(median <"$work/times_sigdots")
  if ! mawk -v s="$sigdots_ms" -v w="$wc_ms" -v limit="$limit_ratio" \
    'BEGIN { exit s > limit * w ? 1 : 0 }'; then
    echo "compare_load.sh: sigdots takes more than $limit_ratio times wc -l on the $name file" >&2
    failed=1
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Peak resident memory in KiB, the median of five runs. Address space
# randomisation moves the libraries and the heap from run to run, which
# alone changes the peak by some hundred KiB; setarch -R turns it off.
# The kernel counts a process's resident pages in batches, so single runs
# differ in steps of 64 KiB; the runs are printed too.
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
large_kib=$(peak_kib "$work/1GB")
difference_kib=$((large_kib - typical_kib))
typical_size=$(stat -c %s "$work/typical/sigdots.txt")
large_size=$(stat -c %s "$work/1GB/sigdots.txt")
echo "peak RSS: $typical_kib KiB for the $typical_lines-line file ($typical_size bytes)," \
  "$large_kib KiB for the 1 GB file ($large_size bytes):" \
  "difference $difference_kib KiB, limit $limit_memory_kib KiB"
if [ "${difference_kib#-}" -gt "$limit_memory_kib" ]; then
  echo "compare_load.sh: the peaks differ by more than $limit_memory_kib KiB" >&2
  failed=1
fi
exit "$failed"
