#!/usr/bin/env bash
# The time from a close request to the end of the waiting program, on a
# private Xvfb desktop with openbox: close_latency_timer (built beside the
# benchmarks) lets the program go idle, asks its window to close and times
# the program's end. Prints every run and the median, and exits non-zero
# when the median is above 100 ms.
# Usage: bench/close_latency.sh [program] [timer] [runs]
#        (defaults: build/sigdots, build/bench/close_latency_timer, 9)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
timer=$(realpath -m "${2:-build/bench/close_latency_timer}")
runs=${3:-9}
limit_ms=100
settle_ms=1000

require_built "$program" "$timer"
scripts/install-deps.sh run xvfb openbox mawk

# shellcheck source=scripts/x-desktop.sh
. scripts/x-desktop.sh
start_x_desktop "$(bench_work_directory)"
work=$x_desktop_work
write_sample_lines 10001 "$work/sigdots.txt"

title=$(basename "$program")
title=${title%.*}
: >"$work/times"
for ((run = 0; run < runs; run++)); do
  "$timer" "$program" "$work" "$title" "$settle_ms" >>"$work/times"
done
close_ms=$(median <"$work/times")
echo "close request to end, runs (ms): $(tr '\n' ' ' <"$work/times")"
mawk -v c="$close_ms" -v limit="$limit_ms" 'BEGIN {
  printf "close request to end: median %.1f ms (limit %d ms)\n", c, limit
  exit c > limit ? 1 : 0
}'
