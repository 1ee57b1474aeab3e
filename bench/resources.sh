#!/usr/bin/env bash
# What the waiting program holds: on a private Xvfb desktop with openbox and
# then on a headless sway (no X server), sigdots shows the typical
# 10001-line file; once its picture has settled (two captures half a second
# apart agree) and a second more has passed, the script reads from /proc its
# threads (with their names), its resident memory and the shared objects
# mapped into it, and lists the objects. It flags SDL, EGL, GL and LLVM
# among them, and on sway also libdecor's plugins and cairo: sway draws the
# windows' frames itself (xdg-decoration), so a plugin there would draw
# nothing. It exits non-zero when, on either desktop, the program waits
# with other than its main and presentation threads, holds more than
# 16 MiB, or maps a flagged object.
# Usage: bench/resources.sh [program] (default: build/sigdots)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/sample_files.sh

program=$(realpath -m "${1:-build/sigdots}")
typical_lines=10001
waiting_threads=2
limit_rss_kib=$((16 * 1024))
after_settle_s=1
flagged_x11='libSDL2|libEGL|libGL|libLLVM'
flagged_sway="$flagged_x11|libdecor-cairo|libdecor-gtk|libcairo"

require_built "$program"
scripts/install-deps.sh run xvfb openbox x11-apps sway grim mawk

# shellcheck source=scripts/x-desktop.sh
. scripts/x-desktop.sh
# shellcheck source=bench/sway_desktop.sh
. bench/sway_desktop.sh

# The window's title is the program's file name up to its last full stop.
title=$(basename "$program")
title=${title%.*}
capture_x() { xwd -silent -name "$title" -out "$1" 2>/dev/null; }
capture_wayland() { grim -t ppm "$1" 2>/dev/null; }

# shared_objects PID: the files mapped into the process that are shared
# objects, one a line, each once.
shared_objects() {
  mawk '$6 ~ /\.so($|\.)/ { print $6 }' "/proc/$1/maps" | sort -u
}

# report_waiting DESKTOP CAPTURE FLAGGED: starts the program on the desktop
# that is up, prints what it holds once it waits, ends it; false when a
# limit is missed or an object's name begins with one of FLAGGED (an
# extended regular expression of alternatives).
report_waiting() {
  local desktop=$1 capture=$2 flagged=$3 work=$x_desktop_work pid objects threads rss names bad
  write_sample_lines "$typical_lines" "$work/sigdots.txt"
  (cd "$work" && exec "$program") 2>"$work/sigdots.log" &
  pid=$!
  pids+=("$pid")
  stable() {
    "$capture" "$work/first.capture" && sleep 0.5 && "$capture" "$work/second.capture" &&
      cmp -s "$work/first.capture" "$work/second.capture"
  }
  wait_for stable
  sleep "$after_settle_s"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "resources.sh: sigdots ended on $desktop while it should have been waiting" >&2
    cat "$work/sigdots.log" >&2
    return 1
  fi
  threads=$(mawk '/^Threads:/ { print $2 }' "/proc/$pid/status")
  rss=$(mawk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  # Numbered threads of one kind (llvmpipe-0, llvmpipe-1, ...) count as one name.
  names=$(cat /proc/"$pid"/task/*/comm | sed -E 's/[0-9]+$/N/' | sort | uniq -c |
    mawk '{ printf "%s x%d\n", $2, $1 }' | paste -sd,)
  objects=$(shared_objects "$pid")
  bad=$(grep -E "/($flagged)[^/]*$" <<<"$objects" | xargs -rn1 basename | paste -sd' ' || true)
  echo "$desktop: threads while waiting: $threads ($names); limit $waiting_threads"
  echo "$desktop: resident memory (VmRSS): $rss KiB, $(mawk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }') MiB; limit 16 MiB"
  echo "$desktop: shared objects mapped: $(wc -l <<<"$objects")"
  echo "$desktop: flagged ($flagged): ${bad:-none}"
  echo "$desktop: objects: $(xargs -rn1 basename <<<"$objects" | paste -sd' ')"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  unset 'pids[-1]'
  [ "$threads" -eq "$waiting_threads" ] && [ "$rss" -le "$limit_rss_kib" ] && [ -z "$bad" ]
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
met=true
start_x_desktop "$(bench_work_directory)"
report_waiting "X11 (Xvfb, openbox)" capture_x "$flagged_x11" || met=false
end_x_desktop
pids=()
start_sway_desktop "$(bench_work_directory)"
report_waiting "Wayland (sway headless)" capture_wayland "$flagged_sway" || met=false
$met
