#!/usr/bin/env bash
# The processor time that sigdots takes while its window is open and nothing
# happens: on a private Xvfb desktop with openbox, the program shows a
# 10001-line sample file; once the picture on the screen has stopped
# changing, the process's user and system time (utime + stime of
# /proc/PID/stat, every thread included) is sampled over the idle time. Prints
# the share of one core and exits non-zero when it is above the limit. As
# those times count in clock ticks (0.1 % of a core over 10 s), it also
# prints the threads' run time to the nanosecond, from their schedstat.
# The program waits with two threads, the main one and the presentation
# thread: the script counts them at the start and the end of the idle time,
# prints them with their names, and exits non-zero when there are others.
# With --full-screen the desktop's screen is 1280x1024 and the window is
# switched to full screen (Alt+Enter, the picture at 2x) before the idle
# time is sampled.
# Usage: bench/idle_cpu.sh [--full-screen] [program] [idle-seconds] [limit-percent]
#        (defaults: build/sigdots, 10, 0.2)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/sample_files.sh

full_screen=false
if [ "${1:-}" = --full-screen ]; then
  full_screen=true
  shift
fi
program=$(realpath -m "${1:-build/sigdots}")
idle_seconds=${2:-10}
limit_percent=${3:-0.2}
sample_lines=10001

require_built "$program"
for tool in Xvfb openbox xwd xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "idle_cpu.sh: $tool is missing (Debian packages xvfb, openbox, x11-apps, xdotool)" >&2
    exit 2
  fi
done

# shellcheck source=scripts/x-desktop.sh
. scripts/x-desktop.sh
full_screen_size=1280x1024
if $full_screen; then
  start_x_desktop "$(mktemp -d)" "$full_screen_size"
else
  start_x_desktop "$(mktemp -d)"
fi
work=$x_desktop_work

# Every index from 0 to 10000, the values a sine wave across the plot's
# full height, so that every dot column of the picture is drawn.
awk -v count="$sample_lines" 'BEGIN {
  for (i = 0; i < count; i++) printf "%d,0,0,%.3f\n", i, 180 * sin(i / 50)
}' >"$work/sigdots.txt"

(cd "$work" && exec "$program") 2>"$work/sigdots.log" &
pid=$!
pids+=("$pid")

# The picture is complete once two captures half a second apart agree.
# The window's title is the program's file name up to its last full stop.
title=$(basename "$program")
title=${title%.*}
capture() { xwd -silent -name "$title" -out "$1" 2>/dev/null; }
stable_capture() {
  capture "$work/first.xwd" && sleep 0.5 && capture "$work/second.xwd" &&
    cmp -s "$work/first.xwd" "$work/second.xwd"
}
wait_for stable_capture

# openbox gives the new window the keyboard focus, so the keys reach it.
window_size() {
  xdotool search --name "^$title\$" getwindowgeometry | awk '/Geometry:/ { print $2 }'
}
covers_screen() { [ "$(window_size)" = "$full_screen_size" ]; }
if $full_screen; then
  xdotool key alt+Return
  wait_for covers_screen
  wait_for stable_capture
fi

# utime and stime are fields 14 and 15; the command name in field 2 is in
# parentheses and is the program's file name, without blanks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
run_nanoseconds() { cat /proc/"$pid"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
# thread_names: the names of the process's threads, in one line.
thread_names() { cat /proc/"$pid"/task/*/comm | paste -sd' '; }
threads_before=$(thread_names)
before=$(cpu_ticks)
run_before=$(run_nanoseconds)
sleep "$idle_seconds"
after=$(cpu_ticks)
run_after=$(run_nanoseconds)
threads_after=$(thread_names)
if ! kill -0 "$pid" 2>/dev/null; then
  echo "idle_cpu.sh: sigdots ended while it should have been waiting" >&2
  cat "$work/sigdots.log" >&2
  exit 2
fi

ticks_per_second=$(getconf CLK_TCK)
awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v seconds="$idle_seconds" \
  -v limit="$limit_percent" -v run=$((run_after - run_before)) \
  -v threads_before="$threads_before" -v threads_after="$threads_after" 'BEGIN {
  count_before = split(threads_before, names_before, " ")
  count_after = split(threads_after, names_after, " ")
  printf "threads while waiting: %d at the start (%s), %d at the end (%s); main and presentation: 2\n",
    count_before, threads_before, count_after, threads_after
  percent = 100 * ticks / hz / seconds
  printf "idle CPU: %.3f %% of one core (%d ticks of 1/%d s in %d s; limit %.3f %%)\n",
    percent, ticks, hz, seconds, limit
  printf "run time: %.3f %% of one core (%.3f ms in %d s)\n",
    100 * run / 1e9 / seconds, run / 1e6, seconds
  exit (percent > limit || count_before != 2 || count_after != 2) ? 1 : 0
}'
