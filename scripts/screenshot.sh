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

packages=(xvfb openbox x11-apps imagemagick)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  # Newest first: the program, the window manager, the server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to ten seconds for a command to succeed.
wait_for() {
  for _ in $(seq 100); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "screenshot.sh: gave up waiting for: $*" >&2
  return 1
}

# The server picks a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display"
DISPLAY=":$(tr -d '\n' <"$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# openbox runs its --startup command once it manages the screen.
openbox --sm-disable --startup "touch $work/openbox-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for test -e "$work/openbox-ready"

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
