#!/usr/bin/env bash
# Installs the Debian packages that building and running (`run`), building
# and testing (`test`, the default) or cross-building for Windows and testing
# under wine (`windows`, part of `test`) need, and any further packages named
# after that, skipping those that are already there. Uses sudo when not run
# as root.
#
#   scripts/install-deps.sh [run|test|windows] [PACKAGE...]
set -euo pipefail

mode=${1:-test}
[ $# -gt 0 ] && shift
windows_packages=(cmake make g++-mingw-w64-x86-64-posix wine64 dpkg-dev googletest)
if [ "$mode" = windows ]; then
  packages=("${windows_packages[@]}" "$@")
else
  # libdecor draws a Wayland window's title bar through its plugin, which
  # it only recommends; wayland-scanner (libwayland-bin, with libwayland-dev)
  # writes the protocols' code from wayland-protocols.
  packages=(g++ cmake make pkg-config libdecor-0-plugin-1-cairo libdecor-0-dev
    libwayland-dev wayland-protocols
    libxcb1-dev libxcb-shm0-dev libxcb-icccm4-dev libxcb-screensaver0-dev libxcb-randr0-dev
    libxkbcommon-dev "$@")
fi
[ "$mode" = test ] && packages+=(
  "${windows_packages[@]}"
  libgtest-dev libbenchmark-dev
  xvfb openbox libx11-dev libxtst-dev libxdamage-dev
  clang-format clang-tidy cppcheck
  mandoc groff-base dpkg-dev lintian
  clang libclang-rt-14-dev valgrind xdotool
  sway weston kwin-wayland grim nlohmann-json3-dev libegl-mesa0 libgl1-mesa-dri
  mutter xfwm4 icewm fluxbox i3-wm dbus-daemon dbus-x11
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}"
