# Sourced by the scripts that show the real window: a private Xvfb desktop
# with openbox, so that no display of your own is needed. Provides
#   wait_for COMMAND...       waits up to ten seconds for COMMAND to succeed
#   start_x_desktop WORK_DIR [WIDTHxHEIGHT]
#                             starts the server (its screen 1024x768 unless
#                             given) and the window manager, sets DISPLAY,
#                             and ends both (and every process added to
#                             `pids`) when the script exits
# Processes in `pids` are ended newest first: the program, the window
# manager, the server.

pids=()
x_desktop_work=
end_x_desktop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  [ -z "$x_desktop_work" ] || rm -rf "$x_desktop_work"
}

wait_for() {
  for _ in $(seq 100); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "$(basename "$0"): gave up waiting for: $*" >&2
  return 1
}

start_x_desktop() {
  x_desktop_work=$1
  local screen_size=${2:-1024x768}
  trap end_x_desktop EXIT
  # The server picks a free display number and writes it once it accepts
  # clients.
  Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -nolisten tcp -noreset 3>"$x_desktop_work/display" \
    2>"$x_desktop_work/xvfb.log" &
  pids+=($!)
  wait_for test -s "$x_desktop_work/display"
  DISPLAY=":$(tr -d '\n' <"$x_desktop_work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  # openbox runs its --startup command once it manages the screen.
  openbox --sm-disable --startup "touch $x_desktop_work/openbox-ready" \
    >"$x_desktop_work/openbox.log" 2>&1 &
  pids+=($!)
  wait_for test -e "$x_desktop_work/openbox-ready"
}
