#!/usr/bin/env bash
# One whole run of the program under Valgrind's memcheck: examples/sigdots.txt
# loaded, the plot shown in a private Xvfb desktop, a key pressed to end it.
# Fails on any invalid access or use of an undefined value, on memory
# definitely lost (system libraries' own losses are suppressed, each with its
# reason, in tests/sanitizers/valgrind.supp), and on any end other than exit
# code 0 with nothing on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-valgrind
limit_seconds=60

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIGDOTS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target sigdots

work="$(mktemp -d)"
desktop=()
cleanup() {
  for pid in "${desktop[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cp examples/sigdots.txt "$work/"

# Xvfb picks a free display number itself and writes it once it accepts
# clients; openbox gives the window the focus as a desktop would.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
desktop+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "valgrind: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
openbox --sm-disable >/dev/null 2>&1 &
desktop+=($!)

(
  cd "$work"
  exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --error-exitcode=99 --track-origins=yes \
    --child-silent-after-fork=yes \
    --suppressions="$OLDPWD/tests/sanitizers/valgrind.supp" --log-file="$work/memcheck.log" \
    "$OLDPWD/$build/sigdots" 2>"$work/standard_error"
) &
program=$!

window="$(timeout "$limit_seconds" xdotool search --sync --onlyvisible --name '^sigdots$' | head -n 1)" || true
if [ -z "$window" ]; then
  kill "$program" 2>/dev/null || true
  cat "$work/memcheck.log" >&2 || true
  echo "valgrind: no window within ${limit_seconds} s" >&2
  exit 1
fi
# Time for the plot to be drawn under memcheck's slowdown before the key.
sleep 2
xdotool windowactivate --sync "$window" key Escape

status=0
timeout "$limit_seconds" tail --pid="$program" -f /dev/null || {
  kill "$program" 2>/dev/null || true
  echo "valgrind: the program did not end within ${limit_seconds} s of the key" >&2
  exit 1
}
wait "$program" || status=$?

if [ "$status" -ne 0 ] || [ -s "$work/standard_error" ]; then
  cat "$work/memcheck.log" >&2
  echo "valgrind: exit code $status, standard error: $(od -c "$work/standard_error" | head -n 5)" >&2
  exit 1
fi
summary="$(grep -E 'ERROR SUMMARY|definitely lost|suppressed:' "$work/memcheck.log" | sed 's/^==[0-9]*== *//')"
echo "valgrind: clean run, exit code 0; ${summary//$'\n'/; }"
