#!/usr/bin/env bash
# How long sigdots takes to load a large sample file, as a multiple of
# wc -l on the same file and of the machine's limit: whole-process wall time
# with a warm page cache. With no display, sigdots loads the whole file and
# then fails at the window step (exit code 1), so its time is the load and
# its fixed start-up. A file of 2 MiB or more is read in pieces on every
# processor that the process may use; the limit is parallel_read
# (bench/parallel_read.cpp), which reads the same bytes in the same pieces
# on as many threads and does nothing with them. Each run times wc -l, the
# limit and sigdots, one right after the other, and each multiple is the
# median over the runs of sigdots's time over the other's in the same run,
# so that a machine that speeds up or slows down between runs moves all.
#
# Files: 100 MB in each of five value forms (sample_files.sh), and 1 GB in
# one of them, written under TMPDIR (default /tmp) in large pieces, as cp
# and cat write (how a file was written moves wc -l's time), and removed at
# the end. Then, on the 1 GB file, sigdots on two processors (taskset -c
# 0,1) against sigdots on one (taskset -c 0), in pairs; on the typical
# 10001-line file (about 170 KB, read in one pass without a thread) sigdots
# against BASELINE, the program of an earlier build, in pairs; and the peak
# resident memory of sigdots (and BASELINE) on the typical, a 100 MB and
# the 1 GB file.
#
# Exits non-zero when sigdots takes more than 3 times wc -l on any large
# file, when two processors give less than 1.7 times the speed of one, when
# it loads the typical file more than 5 % slower than BASELINE (the noise of
# runs of 2 ms), or when its peak on a large file exceeds the typical
# file's, or BASELINE's on the same file, by more than 8 MiB, or the 1 GB
# file's exceeds the 100 MB file's by more than the noise of a reading (see
# peak_kib).
# Usage: [TMPDIR=dir] bench/compare_load.sh [program] [runs] [baseline]
#        (defaults: build/sigdots, 7, none; parallel_read from the
#        program's build directory)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
runs=${2:-7}
baseline=${3:+$(realpath -m "$3")}
plain_read=$(dirname "$program")/bench/parallel_read
limit_ratio=3
limit_speedup=1.7
limit_typical_ratio=1.05
typical_runs=31
limit_threads_kib=8192
limit_memory_kib=256
typical_lines=10001
large_bytes=100000000
huge_bytes=1000000000
huge_form=digits6

require_built "$program" "$plain_read" ${baseline:+"$baseline"}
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
# finds its file there. No display: the window step fails. sigdots1 and
# sigdots2 are sigdots on one and on two processors, baseline the earlier
# build.
run_tool() {
  case $1 in
    wc) env -C "$2" wc -l sigdots.txt ;;
    limit) env -C "$2" "$plain_read" sigdots.txt ;;
    sigdots) run_sigdots "$program" "$2" ;;
    sigdots1) taskset -c 0 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C "$2" "$program" ;;
    sigdots2) taskset -c 0,1 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C "$2" "$program" ;;
    baseline) run_sigdots "$baseline" "$2" ;;
  esac
}
run_sigdots() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C "$2" "$1"
}

# Wall time of one run in milliseconds. sigdots must end at the window step
# with its report; anything else means it did not load the file.
time_run() {
  local tool=$1 folder=$2 start end status=0
  start=$EPOCHREALTIME
  run_tool "$tool" "$folder" >/dev/null 2>"$work/stderr" || status=$?
  end=$EPOCHREALTIME
  if [[ $tool = sigdots* || $tool = baseline ]] &&
    { [ "$status" -ne 1 ] || ! grep -q 'at line 16 of' "$work/stderr"; }; then
    echo "compare_load.sh: $tool ended with $status, not at the window step:" >&2
    cat "$work/stderr" >&2
    exit 2
  fi
  mawk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}

# measure FOLDER: runs the triples and prints "wc_ms limit_ms sigdots_ms
# x_wc x_limit ns_per_line", the medians over the runs.
measure() {
  local folder=$1 run wc_ms limit_ms sigdots_ms lines
  lines=$(wc -l <"$folder/sigdots.txt")
  # Warms the page cache and the programs.
  cat "$folder/sigdots.txt" >/dev/null
  time_run wc "$folder" >/dev/null
  time_run limit "$folder" >/dev/null
  time_run sigdots "$folder" >/dev/null
  : >"$work/runs"
  for ((run = 0; run < runs; run++)); do
    wc_ms=$(time_run wc "$folder")
    limit_ms=$(time_run limit "$folder")
    sigdots_ms=$(time_run sigdots "$folder")
    echo "$wc_ms $limit_ms $sigdots_ms" >>"$work/runs"
  done
  printf '%s %s %s %s %s %s\n' \
    "$(mawk '{ print $1 }' "$work/runs" | median)" \
    "$(mawk '{ print $2 }' "$work/runs" | median)" \
    "$(mawk '{ print $3 }' "$work/runs" | median)" \
    "$(mawk '{ print $3 / $1 }' "$work/runs" | median)" \
    "$(mawk '{ print $3 / $2 }' "$work/runs" | median)" \
    "$(mawk -v lines="$lines" '{ print $3 * 1e6 / lines }' "$work/runs" | median)"
}

# pairs FIRST SECOND FOLDER COUNT: COUNT pairs of runs, FIRST then SECOND;
# prints "first_ms second_ms first/second", the medians.
pairs() {
  local first=$1 second=$2 folder=$3 count=$4 run
  time_run "$first" "$folder" >/dev/null
  time_run "$second" "$folder" >/dev/null
  : >"$work/pairs"
  for ((run = 0; run < count; run++)); do
    echo "$(time_run "$first" "$folder") $(time_run "$second" "$folder")" >>"$work/pairs"
  done
  printf '%s %s %s\n' \
    "$(mawk '{ print $1 }' "$work/pairs" | median)" \
    "$(mawk '{ print $2 }' "$work/pairs" | median)" \
    "$(mawk '{ print $1 / $2 }' "$work/pairs" | median)"
}

exceeds() { mawk -v a="$1" -v b="$2" 'BEGIN { exit a > b ? 0 : 1 }'; }

failed=0
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(nproc) processors; $runs runs each; medians of the runs, the multiples of each run's own"
printf '%-7s %-10s %9s %9s %11s %8s %8s %12s\n' \
  file form "wc -l ms" "limit ms" "sigdots ms" "x wc -l" "x limit" "ns per line"
for name in "${sample_forms[@]/#/100MB-}" "1GB-$huge_form"; do
  folder=$work/$name
  read -r wc_ms limit_ms sigdots_ms ratio limit_ratio_run ns_per_line < <(measure "$folder")
  printf '%-7s %-10s %9.1f %9.1f %11.1f %8.2f %8.2f %12.2f\n' \
    "${name%%-*}" "${name#*-}" "$wc_ms" "$limit_ms" "$sigdots_ms" "$ratio" "$limit_ratio_run" \
    "$ns_per_line"
  if exceeds "$ratio" "$limit_ratio"; then
    echo "compare_load.sh: sigdots takes more than $limit_ratio times wc -l on $name" >&2
    failed=1
  fi
done

read -r one_ms two_ms speedup < <(pairs sigdots1 sigdots2 "$work/1GB-$huge_form" "$runs")
printf 'two processors over one, 1GB %s: %.1f ms (taskset -c 0,1) against %.1f ms (taskset -c 0): %.2f x as fast, limit %s\n' \
  "$huge_form" "$two_ms" "$one_ms" "$speedup" "$limit_speedup"
if exceeds "$limit_speedup" "$speedup"; then
  echo "compare_load.sh: two processors give less than $limit_speedup times the speed of one" >&2
  failed=1
fi

if [ -n "$baseline" ]; then
  read -r program_ms baseline_ms typical_ratio < <(pairs sigdots baseline "$work/typical" "$typical_runs")
  printf 'typical file (%s lines), %s pairs: %.2f ms against %.2f ms for %s: %.3f x its time, limit %s\n' \
    "$typical_lines" "$typical_runs" "$program_ms" "$baseline_ms" "$baseline" "$typical_ratio" \
    "$limit_typical_ratio"
  if exceeds "$typical_ratio" "$limit_typical_ratio"; then
    echo "compare_load.sh: sigdots loads the typical file more slowly than $baseline" >&2
    failed=1
  fi
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# peak_kib PROGRAM FOLDER: the peak resident memory in KiB of PROGRAM on the
# file in FOLDER, the median of five runs. Address space
# randomisation moves the libraries and the heap from run to run, which
# alone changes the peak by some hundred KiB; setarch -R turns it off. Even
# so, identical runs read up to some 128 KiB apart: the kernel counts a
# process's resident pages in batches, per CPU, and the dynamic loader and
# SDL's libraries bring in pages by the run's timing. The runs are printed
# too. Memory that grew with the file would show as megabytes: the 1 GB
# file has 6000 times the lines of the small one.
peak_kib() {
  local program=$1 folder=$2 run
  for run in 1 2 3 4 5; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -C "$folder" \
      /usr/bin/time -f %M -o "$work/peak" setarch -R "$program" 2>/dev/null || true
    # The last line; a line about the exit code comes before it.
    tail -n 1 "$work/peak"
  done >"$work/peaks"
  echo "peak RSS runs (KiB) of $(basename "$program") in $(basename "$folder"): $(tr '\n' ' ' <"$work/peaks")" >&2
  median <"$work/peaks"
}
typical_kib=$(peak_kib "$program" "$work/typical")
typical_size=$(stat -c %s "$work/typical/sigdots.txt")
echo "peak RSS: $typical_kib KiB for the $typical_lines-line file ($typical_size bytes)"
previous_kib=
for folder in "$work/100MB-$huge_form" "$work/1GB-$huge_form"; do
  peak=$(peak_kib "$program" "$folder")
  size=$(stat -c %s "$folder/sigdots.txt")
  line="peak RSS: $peak KiB for $(basename "$folder") ($size bytes): $((peak - typical_kib)) KiB more, limit $limit_threads_kib KiB"
  if [ -n "$baseline" ]; then
    baseline_peak=$(peak_kib "$baseline" "$folder")
    line+="; $((peak - baseline_peak)) KiB more than the baseline's $baseline_peak KiB, limit $limit_threads_kib KiB"
    if [ $((peak - baseline_peak)) -gt "$limit_threads_kib" ]; then
      echo "compare_load.sh: the peak is more than $limit_threads_kib KiB above the baseline's" >&2
      failed=1
    fi
  fi
  echo "$line"
  if [ $((peak - typical_kib)) -gt "$limit_threads_kib" ]; then
    echo "compare_load.sh: the load in pieces takes more than $limit_threads_kib KiB" >&2
    failed=1
  fi
  if [ -n "$previous_kib" ] && [ $((peak - previous_kib)) -gt "$limit_memory_kib" ]; then
    echo "compare_load.sh: the peak grows with the file" >&2
    failed=1
  fi
  previous_kib=$peak
done
exit "$failed"
