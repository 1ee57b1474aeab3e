#!/usr/bin/env bash
# The time to the first picture: from the start of the sigdots process to
# the complete picture of the typical 10001-line file in its window, on a
# private Xvfb desktop with openbox, beside the time gnuplot takes to write
# the same plot of the same file as a 640x480 PNG. The two run in turns,
# several times; the script prints both medians and their ratio, and exits
# non-zero when sigdots takes more than a quarter of gnuplot's time.
#
# first_picture_timer (built beside the benchmarks) starts sigdots, reads
# the window's pixels back as fast as the server returns them and reports
# the first capture of the window and the first capture of the picture
# that then stays unchanged for a second; the second is the figure.
# Usage: bench/first_picture.sh [program] [timer] [runs]
#        (defaults: build/sigdots, build/bench/first_picture_timer, 7)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
timer=$(realpath -m "${2:-build/bench/first_picture_timer}")
runs=${3:-7}
typical_lines=10001
limit_share=0.25
settle_ms=1000

require_built "$program" "$timer"
scripts/install-deps.sh run gnuplot-nox xvfb openbox mawk

# shellcheck source=scripts/x-desktop.sh
. scripts/x-desktop.sh
start_x_desktop "$(bench_work_directory)"
work=$x_desktop_work
write_sample_lines "$typical_lines" "$work/sigdots.txt"

# The window's title is the program's file name up to its last full stop.
title=$(basename "$program")
title=${title%.*}
time_sigdots() { "$timer" "$program" "$work" "$title" "$settle_ms"; }
time_gnuplot() {
  local start end
  start=$EPOCHREALTIME
  (cd "$work" && gnuplot -e "set terminal png size 640,480; set output 'plot.png';
    set datafile separator ','; plot 'sigdots.txt' using 1:4 with dots notitle")
  end=$EPOCHREALTIME
  mawk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}

# Warms the page cache and the programs.
time_sigdots >/dev/null
time_gnuplot >/dev/null
: >"$work/times_sigdots"
: >"$work/times_gnuplot"
for ((run = 0; run < runs; run++)); do
  time_sigdots >>"$work/times_sigdots"
  time_gnuplot >>"$work/times_gnuplot"
done

window_ms=$(cut -d' ' -f1 "$work/times_sigdots" | median)
sigdots_ms=$(cut -d' ' -f2 "$work/times_sigdots" | median)
gnuplot_ms=$(median <"$work/times_gnuplot")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sigdots runs (ms, window then picture): $(cut -d' ' -f1,2 "$work/times_sigdots" | tr '\n' ';')"
echo "gnuplot runs (ms): $(tr '\n' ' ' <"$work/times_gnuplot")"
mawk -v w="$window_ms" -v s="$sigdots_ms" -v g="$gnuplot_ms" -v limit="$limit_share" 'BEGIN {
  printf "first picture: sigdots %.1f ms (window shown at %.1f ms), gnuplot PNG %.1f ms\n", s, w, g
  printf "ratio to gnuplot: sigdots %.2f (limit %.2f)\n", s / g, limit
  exit s > limit * g ? 1 : 0
}'
