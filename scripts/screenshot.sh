#!/usr/bin/env bash
# Writes docs/screenshot.png: the client area of build/sigdots showing
# examples/sigdots.txt, taken on a private Xvfb desktop with openbox, so no
# display of your own is needed and nothing of it shows in the picture.
# Run scripts/build.sh first. Installs what it needs when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

program=$root/build/sigdots
if [ ! -x "$program" ]; then
  echo "screenshot.sh: $program is missing; run scripts/build.sh first" >&2
  exit 1
fi

scripts/install-deps.sh run xvfb openbox x11-apps imagemagick
# shellcheck source=scripts/x-desktop.sh
. scripts/x-desktop.sh
start_x_desktop "$(mktemp -d)"
work=$x_desktop_work

(cd "$root/examples" && exec "$program") 2>"$work/sigdots.log" &
pids+=($!)

# The plot builds up over a few presentation passes: take the window once two
# captures in a row agree.
capture() { xwd -silent -name sigdots -out "$1" 2>/dev/null; }
stable_capture() {
  capture "$work/first.xwd" && sleep 0.3 && capture "$work/second.xwd" &&
    cmp -s "$work/first.xwd" "$work/second.xwd"
}
wait_for stable_capture

mkdir -p "$root/docs"
convert "xwd:$work/second.xwd" -strip "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png ($(identify -format '%wx%h' "$root/docs/screenshot.png"))"
