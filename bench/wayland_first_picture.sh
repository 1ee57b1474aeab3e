#!/usr/bin/env bash
# The time to the first picture on Wayland: from the start of the sigdots
# process to the complete picture of the typical 10001-line file on the
# output of a headless sway, beside the bare client bare_wayland_window
# (built beside the benchmarks: an xdg-shell toplevel and one wl_shm buffer
# of the same picture, committed at its first configure). sigdots runs
# twice in each turn: once with no X display, and once beside a private
# Xvfb that DISPLAY names, as a desktop session with Xwayland has it, where
# the program asks the compositor what it offers before it takes it. The
# three run in turns, several times, each once the output is empty again;
# the script prints the medians and their ratios, and exits non-zero when
# sigdots, either way, takes more than 1.3 times the bare client's time.
#
# wayland_first_picture_timer (built beside the benchmarks) starts a program
# and captures the output with grim, a few captures under way at once, until
# one equals the expected picture; the end of that capture is the figure.
# It also reports the end of the first capture that differs from the empty
# output, the window shown.
# The expected picture is sigdots's own, once it has settled (two captures
# half a second apart agree), taken before the runs, which also warms the
# page cache and the programs; the bare client shows the same pixels.
# The output refreshes at 1000 Hz unless SWAY_REFRESH_HZ says otherwise
# (bench/sway_desktop.sh says why).
# Usage: [SWAY_REFRESH_HZ=60] bench/wayland_first_picture.sh [program] [runs] [timer] [bare client]
#        (defaults: build/sigdots, 7, build/bench/wayland_first_picture_timer,
#        build/bench/bare_wayland_window)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
runs=${2:-7}
timer=$(realpath -m "${3:-build/bench/wayland_first_picture_timer}")
bare=$(realpath -m "${4:-build/bench/bare_wayland_window}")
typical_lines=10001
limit_bare=1.3

require_built "$program" "$timer" "$bare"
scripts/install-deps.sh run sway grim mawk perl

# shellcheck source=scripts/x-desktop.sh
. scripts/x-desktop.sh
# shellcheck source=bench/sway_desktop.sh
. bench/sway_desktop.sh
start_sway_desktop "$(bench_work_directory)"
work=$x_desktop_work
# The X server beside the compositor; it only has to answer.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/x_display" \
  2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/x_display"
x_display=":$(tr -d '\n' <"$work/x_display")"
write_sample_lines "$typical_lines" "$work/sigdots.txt"

shot() { grim -t ppm "$1" 2>/dev/null; }
output_empty() { shot "$work/now.ppm" && cmp -s "$work/now.ppm" "$work/empty.ppm"; }
stable_picture() {
  shot "$work/first.ppm" && sleep 0.5 && shot "$work/second.ppm" &&
    cmp -s "$work/first.ppm" "$work/second.ppm" && ! cmp -s "$work/second.ppm" "$work/empty.ppm"
}
(cd "$work" && exec "$program") 2>"$work/sigdots.log" &
pids+=($!)
wait_for stable_picture
mv "$work/second.ppm" "$work/expected.ppm"
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
unset 'pids[-1]'
# The bare client's pixels: grim's red, green and blue, as blue, green, red
# and an unused byte.
perl -0777 -ne 's/\AP6\s+\d+\s+\d+\s+255\s//;
  print map { scalar(reverse $_) . "\0" } unpack("(a3)*", $_)' \
  "$work/expected.ppm" >"$work/picture.bgrx"

# Every run begins on an empty output, so that no capture finds the
# previous run's picture.
time_on_empty_output() {
  wait_for output_empty
  "$timer" "$1" "$work" "$work/expected.ppm" "$work/empty.ppm"
}
time_on_empty_output "$bare" >/dev/null
: >"$work/times_sigdots"
: >"$work/times_beside_x"
: >"$work/times_bare"
for ((run = 0; run < runs; run++)); do
  time_on_empty_output "$program" >>"$work/times_sigdots"
  DISPLAY=$x_display time_on_empty_output "$program" >>"$work/times_beside_x"
  time_on_empty_output "$bare" >>"$work/times_bare"
done

window_ms=$(cut -d' ' -f1 "$work/times_sigdots" | median)
sigdots_ms=$(cut -d' ' -f2 "$work/times_sigdots" | median)
beside_x_ms=$(cut -d' ' -f2 "$work/times_beside_x" | median)
bare_window_ms=$(cut -d' ' -f1 "$work/times_bare" | median)
bare_ms=$(cut -d' ' -f2 "$work/times_bare" | median)
capture_ms=$(cut -d' ' -f4 "$work/times_sigdots" "$work/times_beside_x" "$work/times_bare" | median)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sway output: $sway_output_size at $sway_refresh_hz Hz"
echo "sigdots runs (ms window, ms picture, captures, ms a capture): $(tr '\n' ';' <"$work/times_sigdots")"
echo "sigdots runs beside an X display (ms window, ms picture, captures, ms a capture): $(tr '\n' ';' <"$work/times_beside_x")"
echo "bare_wayland_window runs (ms window, ms picture, captures, ms a capture): $(tr '\n' ';' <"$work/times_bare")"
mawk -v w="$window_ms" -v s="$sigdots_ms" -v x="$beside_x_ms" -v bw="$bare_window_ms" \
  -v b="$bare_ms" -v c="$capture_ms" -v limit="$limit_bare" 'BEGIN {
  printf "first picture on sway: sigdots %.1f ms (window shown at %.1f ms), beside an X display %.1f ms, bare_wayland_window %.1f ms (window shown at %.1f ms); a capture took %.1f ms\n", s, w, x, b, bw, c
  printf "ratio to bare_wayland_window: sigdots %.2f, beside an X display %.2f (limit %.2f)\n", s / b, x / b, limit
  printf "the choice beside an X display: %.2f of the time without one (%+.1f ms)\n", x / s, x - s
  exit s > limit * b || x > limit * b ? 1 : 0
}'
