#!/usr/bin/env bash
# Start over a slow display link. A private Xvfb with openbox
# (scripts/x-desktop.sh), and between it and the clients a proxy that holds
# back everything by the delay in each direction (bench/slow_link_proxy.py),
# as a long network link would. In turns, first_picture_timer starts sigdots
# on the typical file, the bare SDL window and xlogo (a plain Xlib client,
# its window 640x480 like the others) through the proxy, and prints the time
# to the window and the proxy's count of turnarounds: the times the server
# answered after the client had spoken, an upper bound of the round trips,
# summed over the client's connections. Medians of the runs.
#
# Then, without the delay, xtrace lists for sigdots and the bare SDL window
# the requests that the server answered during the first two seconds,
# counted by kind: the sources of the round trips.
# Usage: bench/slow_link.sh [program] [timer] [runs] [delay_ms]
#        (defaults: build/sigdots, build/bench/first_picture_timer, 3, 20)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh
. scripts/x-desktop.sh

program=$(realpath -m "${1:-build/sigdots}")
timer=$(realpath -m "${2:-build/bench/first_picture_timer}")
bare=$(dirname "$timer")/bare_sdl_window
runs=${3:-3}
delay_ms=${4:-20}
typical_lines=10001
require_built "$program" "$timer" "$bare"
scripts/install-deps.sh run mawk xvfb openbox x11-apps xtrace python3

start_x_desktop "$(bench_work_directory)"
work=$x_desktop_work
server=${DISPLAY#:}
slow=60
while [ -e "/tmp/.X11-unix/X$slow" ] || [ -e "/tmp/.X$slow-lock" ]; do slow=$((slow + 1)); done
python3 bench/slow_link_proxy.py "$slow" "$server" "$delay_ms" "$work/links.log" &
pids+=($!)
wait_for test -S "/tmp/.X11-unix/X$slow"
write_sample_lines "$typical_lines" "$work/sigdots.txt"

# The timer starts a program without arguments, on its own display; each
# client goes through a small script that sends it to the slow display.
clients=(sigdots bare_sdl_window xlogo)
client_command() {
  case $1 in
    sigdots) echo "exec '$program'" ;;
    bare_sdl_window) echo "exec '$bare'" ;;
    xlogo) echo "exec xlogo -geometry 640x480" ;;
  esac
}
for client in "${clients[@]}"; do
  printf '#!/bin/sh\nDISPLAY=:%s %s\n' "$slow" "$(client_command "$client")" >"$work/$client.sh"
  chmod +x "$work/$client.sh"
  : >"$work/$client.times"
done

# turnarounds_since LINE: the turnarounds of the connections logged after
# line LINE of the proxy's log, and how many connections.
turnarounds_since() {
  mawk -v after="$1" 'NR > after { sum += $3; n++ } END { printf "%d %d\n", sum, n }' "$work/links.log"
}

: >"$work/links.log"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((run = 0; run < runs; run++)); do
  for client in "${clients[@]}"; do
    logged=$(wc -l <"$work/links.log")
    read -r window_ms _ < <("$timer" "$work/$client.sh" "$work" "$client" 500)
    # The proxy logs a connection once both directions have drained.
    sleep $((3 * delay_ms / 1000 + 1))
    echo "$window_ms $(turnarounds_since "$logged")" >>"$work/$client.times"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Through a link that delays each direction by $delay_ms ms; medians of $runs runs"
printf '%-16s %16s %12s %12s\n' client "ms to window" turnarounds connections
for client in "${clients[@]}"; do
  printf '%-16s %16.1f %12d %12d\n' "$client" \
    "$(mawk '{ print $1 }' "$work/$client.times" | median)" \
    "$(mawk '{ print $2 }' "$work/$client.times" | median)" \
    "$(mawk '{ print $3 }' "$work/$client.times" | median)"
done

# trace_replies CLIENT COMMAND...: the answered requests of COMMAND's first
# two seconds, by kind, the most frequent first.
trace_replies() {
  local client=$1 fake=$((slow + 1)) tracer
  shift
  while [ -e "/tmp/.X11-unix/X$fake" ] || [ -e "/tmp/.X$fake-lock" ]; do fake=$((fake + 1)); done
  (cd "$work" && exec xtrace -n -d ":$server" -D ":$fake" -o "$work/$client.trace" -- "$@") \
    >/dev/null 2>&1 &
  tracer=$!
  sleep 2
  # xtrace ends when its client has gone.
  pkill -TERM -P "$tracer" 2>/dev/null || true
  wait "$tracer" 2>/dev/null || true
  echo "$client: $(grep -c ':>:[0-9a-f]*:[0-9]*: Reply to' "$work/$client.trace") replies;" \
    "by request: $(grep -o 'Reply to [A-Za-z0-9_-]*' "$work/$client.trace" | cut -d' ' -f3 |
      sort | uniq -c | sort -rn | mawk '{ printf "%s%s %d", (NR > 1 ? ", " : ""), $2, $1 }')"
}
trace_replies sigdots "$program"
trace_replies bare_sdl_window "$bare"
