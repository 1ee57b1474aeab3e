# shellcheck shell=bash
# Sourced, after scripts/x-desktop.sh, by the benchmarks that show the real
# window on Wayland: sway on its headless backend, in a runtime directory of
# its own, with one output of exactly the window's size and no borders, so
# that the whole output is the window and grim's capture of the output is
# its picture. No X server: the program has to show its window on Wayland.
# The output's refresh rate is 1000 Hz unless SWAY_REFRESH_HZ says
# otherwise.
# Provides
#   start_sway_desktop WORK_DIR
#                  starts sway, sets XDG_RUNTIME_DIR, WAYLAND_DISPLAY and
#                  SWAYSOCK, unsets DISPLAY, and ends sway (and every
#                  process added to `pids`) and removes WORK_DIR when the
#                  script exits
# sway refuses to run as root; run by root, it runs as the user nobody, and
# the clients, still root, reach its socket all the same.

sway_output_size=640x480
# A new picture reaches the output with the next frame that the compositor
# draws, so the output's refresh rate rounds every time to the picture up to
# the next frame: at the headless backend's default of 60 Hz, a program that
# commits a millisecond after a frame shows 16.7 ms later, and the runs of
# one program split into groups a frame apart. At 1000 Hz that rounding is
# below what a capture resolves. SWAY_REFRESH_HZ sets another rate.
sway_refresh_hz=${SWAY_REFRESH_HZ:-1000}

start_sway_desktop() {
  x_desktop_work=$1
  trap end_x_desktop EXIT
  local runtime=$x_desktop_work/runtime
  local as_user=()
  mkdir -m 700 "$runtime"
  if [ "$(id -u)" -eq 0 ]; then
    # nobody passes through the work directory to its own runtime directory
    # and the configuration, and sees nothing else.
    chmod 711 "$x_desktop_work"
    chown nobody "$runtime"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  fi
  printf '%s\n' 'xwayland disable' \
    "output HEADLESS-1 mode --custom ${sway_output_size}@${sway_refresh_hz}Hz position 0 0" \
    'default_border none' 'default_floating_border none' >"$x_desktop_work/sway.config"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman SWAYSOCK="$runtime/sway-ipc.sock" \
    "${as_user[@]}" sway --config "$x_desktop_work/sway.config" >"$x_desktop_work/sway.log" 2>&1 &
  pids+=($!)
  unset DISPLAY SDL_VIDEODRIVER
  export XDG_RUNTIME_DIR=$runtime SWAYSOCK=$runtime/sway-ipc.sock
  wait_for compgen -G "$runtime/wayland-[0-9]" >/dev/null
  WAYLAND_DISPLAY=$(basename "$(compgen -G "$runtime/wayland-[0-9]" | head -1)")
  export WAYLAND_DISPLAY
  # The output is there once grim can capture it.
  wait_for grim -t ppm "$x_desktop_work/empty.ppm"
}
