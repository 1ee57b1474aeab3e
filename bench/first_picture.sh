#!/usr/bin/env bash
# The time to the first picture: from the start of the sigdots process to
# the complete picture of the typical 10001-line file in its window, on a
# private Xvfb desktop with openbox, beside two peers: the bare libxcb client
# bare_x_window (built beside the benchmarks), which maps a window and puts
# the same picture at its first Expose, and gnuplot writing the same plot of
# the same file as a 640x480 PNG. The three run in turns, several times; the
# script prints the medians and the ratios, and exits non-zero when sigdots
# takes more than 1.2 times the bare client's time or more than a quarter of
# gnuplot's.
#
# first_picture_timer (built beside the benchmarks) starts a program, reads
# the window's pixels back as fast as the server returns them and reports
# the first capture of the window and the first capture of the picture
# that then stays unchanged for a second; the second is the figure. The
# bare client's picture is sigdots's, captured once with xwd before the
# runs (which also warms the page cache and the programs).
# Usage: bench/first_picture.sh [program] [timer] [runs] [bare client]
#        (defaults: build/sigdots, build/bench/first_picture_timer, 7,
#        build/bench/bare_x_window)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
timer=$(realpath -m "${2:-build/bench/first_picture_timer}")
runs=${3:-7}
bare=$(realpath -m "${4:-build/bench/bare_x_window}")
typical_lines=10001
limit_share=0.25
limit_bare=1.2
settle_ms=1000
window_width=640
window_height=480

require_built "$program" "$timer" "$bare"
scripts/install-deps.sh run gnuplot-nox xvfb openbox mawk x11-apps

# shellcheck source=scripts/x-desktop.sh
. scripts/x-desktop.sh
start_x_desktop "$(bench_work_directory)"
work=$x_desktop_work
write_sample_lines "$typical_lines" "$work/sigdots.txt"

# A window's title is its program's file name up to the last full stop.
title_of() {
  local name
  name=$(basename "$1")
  echo "${name%.*}"
}
time_sigdots() { "$timer" "$program" "$work" "$(title_of "$program")" "$settle_ms"; }
time_bare() { "$timer" "$bare" "$work" "$(title_of "$bare")" "$settle_ms"; }
time_gnuplot() {
  local start end
  start=$EPOCHREALTIME
  (cd "$work" && gnuplot -e "set terminal png size 640,480; set output 'plot.png';
    set datafile separator ','; plot 'sigdots.txt' using 1:4 with dots notitle")
  end=$EPOCHREALTIME
  mawk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}

# sigdots's settled picture for the bare client: the last bytes of xwd's
# capture of the window are its pixels, as the server holds them.
(cd "$work" && exec "$program") 2>"$work/sigdots.log" &
pids+=($!)
capture() { xwd -silent -name "$(title_of "$program")" -out "$1" 2>/dev/null; }
stable_capture() {
  capture "$work/first.xwd" && sleep 0.5 && capture "$work/second.xwd" &&
    cmp -s "$work/first.xwd" "$work/second.xwd"
}
wait_for stable_capture
tail -c $((window_width * window_height * 4)) "$work/second.xwd" >"$work/picture.bgrx"
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
unset 'pids[-1]'

# Warms the page cache and the programs.
time_bare >/dev/null
time_gnuplot >/dev/null
: >"$work/times_sigdots"
: >"$work/times_bare"
: >"$work/times_gnuplot"
for ((run = 0; run < runs; run++)); do
  time_sigdots >>"$work/times_sigdots"
  time_bare >>"$work/times_bare"
  time_gnuplot >>"$work/times_gnuplot"
done

window_ms=$(cut -d' ' -f1 "$work/times_sigdots" | median)
sigdots_ms=$(cut -d' ' -f2 "$work/times_sigdots" | median)
bare_window_ms=$(cut -d' ' -f1 "$work/times_bare" | median)
bare_ms=$(cut -d' ' -f2 "$work/times_bare" | median)
gnuplot_ms=$(median <"$work/times_gnuplot")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sigdots runs (ms, window then picture): $(cut -d' ' -f1,2 "$work/times_sigdots" | tr '\n' ';')"
echo "bare_x_window runs (ms, window then picture): $(cut -d' ' -f1,2 "$work/times_bare" | tr '\n' ';')"
echo "gnuplot runs (ms): $(tr '\n' ' ' <"$work/times_gnuplot")"
mawk -v w="$window_ms" -v s="$sigdots_ms" -v bw="$bare_window_ms" -v b="$bare_ms" \
  -v g="$gnuplot_ms" -v limit="$limit_share" -v limit_bare="$limit_bare" 'BEGIN {
  printf "first picture: sigdots %.1f ms (window shown at %.1f ms), bare_x_window %.1f ms (window shown at %.1f ms), gnuplot PNG %.1f ms\n", s, w, b, bw, g
  printf "ratio to bare_x_window: sigdots %.2f (limit %.2f)\n", s / b, limit_bare
  printf "ratio to gnuplot: sigdots %.2f (limit %.2f)\n", s / g, limit
  exit s > limit_bare * b || s > limit * g ? 1 : 0
}'
