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
# It also counts the threads' wake-ups (their context switches), which a
# program that waits for events alone does not have.
# The Windows program runs under wine (build-windows/under-wine/sigdots).
# There wineserver does for each of the program's waits and messages what
# Windows's kernel does inside the process's own time, so its time over
# the idle time is counted as well, and the output names wine as the
# platform measured: what Windows itself takes is not measured here.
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
scripts/install-deps.sh run xvfb openbox x11-apps xdotool mawk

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

# The wineserver of the program's wine prefix, if it runs under wine: the
# one whose working directory is the prefix's server directory, named
# server-DEVICE-INODE after the prefix (in hexadecimal) in a directory of
# wine's under /tmp.
wineserver_of() {
  local prefix device inode server_dir process
  prefix=$(tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^WINEPREFIX=//p')
  [ -n "$prefix" ] || return 0
  read -r device inode < <(stat -c '%d %i' "$prefix")
  server_dir=$(printf 'server-%x-%x' "$device" "$inode")
  for process in /proc/[0-9]*; do
    if [[ "$(cat "$process/comm" 2>/dev/null)" == wineserver* ]] &&
        [[ "$(readlink "$process/cwd" 2>/dev/null)" == /tmp/*/"$server_dir" ]]; then
      echo "${process#/proc/}"
      return 0
    fi
  done
}
server=
case $(readlink "/proc/$pid/exe") in
  */wine64 | */wine64-preloader | */wine | */wine-preloader)
    server=$(wineserver_of "$pid")
    if [ -z "$server" ]; then
      echo "idle_cpu.sh: the program runs under wine, but its wineserver was not found" >&2
      exit 2
    fi
    ;;
esac

# utime and stime are fields 14 and 15; the command name in field 2 is in
# parentheses and is the program's file name, without blanks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
run_nanoseconds() { cat /proc/"$pid"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
wake_ups() { cat /proc/"$pid"/task/*/status | awk '/ctxt_switches:/ { sum += $2 } END { print sum }'; }
# thread_names: the names of the process's threads, in one line.
thread_names() { cat /proc/"$pid"/task/*/comm | paste -sd' '; }
threads_before=$(thread_names)
before=$(cpu_ticks "$pid")
server_before=${server:+$(cpu_ticks "$server")}
run_before=$(run_nanoseconds)
wake_ups_before=$(wake_ups)
sleep "$idle_seconds"
after=$(cpu_ticks "$pid")
server_after=${server:+$(cpu_ticks "$server")}
run_after=$(run_nanoseconds)
wake_ups_after=$(wake_ups)
threads_after=$(thread_names)
if ! kill -0 "$pid" 2>/dev/null; then
  echo "idle_cpu.sh: sigdots ended while it should have been waiting" >&2
  cat "$work/sigdots.log" >&2
  exit 2
fi

ticks_per_second=$(getconf CLK_TCK)
awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v seconds="$idle_seconds" \
  -v limit="$limit_percent" -v run=$((run_after - run_before)) \
  -v wake_ups=$((wake_ups_after - wake_ups_before)) -v wine="${server:+yes}" \
  -v server_ticks=$((${server_after:-0} - ${server_before:-0})) \
  -v threads_before="$threads_before" -v threads_after="$threads_after" 'BEGIN {
  count_before = split(threads_before, names_before, " ")
  count_after = split(threads_after, names_after, " ")
  printf "threads while waiting: %d at the start (%s), %d at the end (%s); main and presentation: 2\n",
    count_before, threads_before, count_after, threads_after
  percent = 100 * ticks / hz / seconds
  if (wine) {
    server_percent = 100 * server_ticks / hz / seconds
    printf "under wine: the program %.3f %% of one core (%d ticks of 1/%d s in %d s), its wineserver %.3f %% (%d ticks)\n",
      percent, ticks, hz, seconds, server_percent, server_ticks
    percent += server_percent
    printf "idle CPU under wine: %.3f %% of one core, program and wineserver (limit %.3f %%); Windows itself is not measured here\n",
      percent, limit
  } else {
    printf "idle CPU: %.3f %% of one core (%d ticks of 1/%d s in %d s; limit %.3f %%)\n",
      percent, ticks, hz, seconds, limit
  }
  printf "run time: %.3f %% of one core (%.3f ms in %d s)\n",
    100 * run / 1e9 / seconds, run / 1e6, seconds
  printf "wake-ups: %d in %d s, %.1f a second\n", wake_ups, seconds, wake_ups / seconds
  exit (percent > limit || count_before != 2 || count_after != 2) ? 1 : 0
}'
