#!/usr/bin/env bash
# Cross-builds the Windows program and its unit tests into build-windows/
# with mingw-w64 (the program is build-windows/sigdots.exe, beside
# SDL2.dll). SDL2 and GoogleTest are built for Windows once, from Debian's
# own sources, into build-windows/sdl2/ and build-windows/googletest/, and
# kept there. The tests run under wine: ctest --test-dir build-windows.
#
#   scripts/build-windows.sh [CMAKE_OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

build=build-windows
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs="$(nproc)"
mkdir -p "$build"

# Fetches Debian's source package $1 into $2 through a private apt state: a
# deb-src twin of each Debian mirror that apt already uses, removed after, so
# that the machine's own sources and package lists stay as they were.
fetch_debian_source() {
  local package=$1 destination=$2 apt_state
  apt_state=$(mktemp -d)
  trap 'rm -rf "$apt_state"' RETURN
  mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
  local list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^deb\(\s.*debian.*\)$/deb-src\1/p' "$list"
  done >"$apt_state/sources/debian.list"
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && grep -q debian "$list" && sed 's/^Types:.*/Types: deb-src/' "$list"
  done >"$apt_state/sources/debian.sources"
  local apt_options=(-o Dir::Etc::SourceList="$apt_state/sources/debian.list"
    -o Dir::Etc::SourceParts="$apt_state/sources" -o Dir::State::Lists="$apt_state/lists"
    -o Dir::Cache="$apt_state/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq
  rm -rf "$destination"
  mkdir -p "$destination"
  (cd "$destination" && apt-get "${apt_options[@]}" source -qq "$package" >/dev/null)
}

# Configures, builds and installs the CMake project in $1 for Windows into
# $2/install; the rest are its options.
build_for_windows() {
  local source=$1 cache=$2
  shift 2
  cmake -S "$source" -B "$cache/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$cache/install" "$@" >/dev/null
  cmake --build "$cache/build" --parallel "$jobs" >/dev/null
  cmake --install "$cache/build" >/dev/null
}

sdl2=$build/sdl2
if [ ! -f "$sdl2/install/bin/SDL2.dll" ]; then
  echo "build-windows: SDL2 from Debian's source package libsdl2"
  fetch_debian_source libsdl2 "$sdl2/source"
  build_for_windows "$(find "$sdl2/source" -mindepth 1 -maxdepth 1 -type d)" "$sdl2" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
fi

googletest=$build/googletest
if [ ! -f "$googletest/install/lib/libgtest.a" ]; then
  echo "build-windows: GoogleTest from /usr/src/googletest"
  build_for_windows /usr/src/googletest "$googletest" -DBUILD_GMOCK=OFF
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$PWD/$sdl2/install;$PWD/$googletest/install" \
  -DSIGDOTS_BUILD_BENCHMARKS=OFF "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"
