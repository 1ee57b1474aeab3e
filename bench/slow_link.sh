#!/usr/bin/env bash
# Start and end over a slow display link. A private Xvfb with openbox
# (scripts/x-desktop.sh), and between it and the clients a proxy that holds
# back everything by the delay in each direction (bench/slow_link_proxy.py),
# as a long network link would; the clients reach it as a display on the
# network, as through ssh -X. In turns, first_picture_timer starts sigdots on
# the typical file and xlogo (a plain Xlib client, its window 640x480)
# through the proxy. For each it prints the time to the window and to the
# complete picture, the proxy's count of waits on the server (pauses in the
# client's sending that an answer of the server's ended; see the proxy)
# before the picture and in the whole run, and the client's connections;
# for sigdots also the time from a key pressed through XTEST to its end,
# and for both the bytes that the client sent over the link. Given a
# desktop scale (Xft.dpi), the root's RESOURCE_MANAGER holds it, as xrdb
# would set it, on a screen of 1920x1200 where the scaled window has room.
# Medians of the runs. Exits non-zero when sigdots misses a target: the
# complete picture in at most half of xlogo's time to its window, at most 6
# waits before it, the end within 3 round trips of the key.
#
# Then, without the delay, xtrace lists for sigdots the requests that the
# server answered during the first two seconds, counted by kind: the
# sources of the waits.
# Usage: bench/slow_link.sh [program] [timer] [runs] [delay_ms] [xft_dpi]
#        (defaults: build/sigdots, build/bench/first_picture_timer, 3, 20,
#        no resource)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh
. scripts/x-desktop.sh

program=$(realpath -m "${1:-build/sigdots}")
timer=$(realpath -m "${2:-build/bench/first_picture_timer}")
runs=${3:-3}
delay_ms=${4:-20}
xft_dpi=${5:-}
typical_lines=10001
settle_ms=500
end_key=q
limit_picture_share=0.5
limit_waits=6
limit_key_round_trips=3
require_built "$program" "$timer"
scripts/install-deps.sh run mawk xvfb openbox x11-apps x11-utils xtrace python3

if [ -n "$xft_dpi" ]; then
  start_x_desktop "$(bench_work_directory)" 1920x1200
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$xft_dpi")"
else
  start_x_desktop "$(bench_work_directory)"
fi
work=$x_desktop_work
server=${DISPLAY#:}
python3 bench/slow_link_proxy.py "$server" "$delay_ms" "$work/links.log" "$work/slow_display" &
pids+=($!)
wait_for test -s "$work/slow_display"
slow=$(cat "$work/slow_display")
write_sample_lines "$typical_lines" "$work/sigdots.txt"

# The timer starts a program without arguments, on its own display; each
# client goes through a small script that sends it to the slow display.
# The window's title is the program's file name up to its last full stop.
title=$(basename "$program")
title=${title%.*}
clients=(sigdots xlogo)
client_command() {
  case $1 in
    sigdots) echo "exec '$program'" ;;
    xlogo) echo "exec xlogo -geometry 640x480" ;;
  esac
}
client_title() { if [ "$1" = sigdots ]; then echo "$title"; else echo "$1"; fi; }
for client in "${clients[@]}"; do
  printf '#!/bin/sh\nDISPLAY=%s %s\n' "$slow" "$(client_command "$client")" >"$work/$client.sh"
  chmod +x "$work/$client.sh"
  : >"$work/$client.times"
done

# link_figures_since LINE START PICTURE_MS: from the proxy's log after line
# LINE, the waits that ended before the picture, the waits of the whole run,
# the number of connections and the bytes that the client sent on them.
link_figures_since() {
  mawk -v after="$1" -v picture_at="$(mawk -v s="$2" -v p="$3" 'BEGIN { printf "%.6f", s + p / 1000 }')" '
    NR <= after { next }
    $1 == "wait" && $3 <= picture_at { before++ }
    $1 == "connection" { all += $3; n++; sent += $5 }
    END { printf "%d %d %d %d\n", before, all, n, sent }' "$work/links.log"
}

: >"$work/links.log"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((run = 0; run < runs; run++)); do
  for client in "${clients[@]}"; do
    logged=$(wc -l <"$work/links.log")
    key=()
    [ "$client" = sigdots ] && key=("$end_key")
    read -r window_ms picture_ms start_s key_ms < <("$timer" "$work/$client.sh" "$work" \
      "$(client_title "$client")" "$settle_ms" "${key[@]}")
    # The proxy logs a connection once both directions have drained.
    sleep $((3 * delay_ms / 1000 + 1))
    echo "$window_ms $picture_ms $(link_figures_since "$logged" "$start_s" "$picture_ms")" \
      "${key_ms:--}" >>"$work/$client.times"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# column CLIENT N: the median of the Nth figure of the client's runs.
column() { mawk -v n="$2" '{ print $n }' "$work/$1.times" | median; }
round_trip_ms=$((2 * delay_ms))
echo "Through a link that delays each direction by $delay_ms ms (a round trip of" \
  "$round_trip_ms ms); medians of $runs runs; Xft.dpi ${xft_dpi:-not set}"
printf '%-10s %10s %10s %14s %10s %12s %12s %12s\n' client "ms window" "ms picture" \
  "waits before" "waits all" connections "bytes sent" "key to end"
for client in "${clients[@]}"; do
  key_column=-
  [ "$client" = sigdots ] && key_column=$(printf '%.1f' "$(column "$client" 7)")
  printf '%-10s %10.1f %10.1f %14d %10d %12d %12d %12s\n' "$client" "$(column "$client" 1)" \
    "$(column "$client" 2)" "$(column "$client" 3)" "$(column "$client" 4)" \
    "$(column "$client" 5)" "$(column "$client" 6)" "$key_column"
done
echo "sigdots runs (ms window, ms picture, waits before, waits all, connections, bytes sent," \
  "key to end):" \
  "$(tr '\n' ';' <"$work/sigdots.times")"
status=0
mawk -v picture="$(column sigdots 2)" -v xlogo="$(column xlogo 1)" \
  -v waits="$(column sigdots 3)" -v key="$(column sigdots 7)" -v trip="$round_trip_ms" \
  -v share="$limit_picture_share" -v max_waits="$limit_waits" \
  -v max_trips="$limit_key_round_trips" 'BEGIN {
  printf "sigdots complete picture / xlogo window: %.2f (limit %.2f)\n", picture / xlogo, share
  printf "sigdots waits before the picture: %d (limit %d)\n", waits, max_waits
  printf "sigdots key to end: %.1f ms, %.2f round trips (limit %d)\n", key, key / trip, max_trips
  exit (picture > share * xlogo || waits > max_waits || key > max_trips * trip) ? 1 : 0
}' || status=1

# trace_replies CLIENT COMMAND...: the answered requests of COMMAND's first
# two seconds, by kind, the most frequent first.
trace_replies() {
  local client=$1 fake=$((server + 1)) tracer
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
exit "$status"
