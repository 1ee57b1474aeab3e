#!/usr/bin/env bash
# Checks the Windows ZIP that cpack builds in a Windows build directory: it
# must hold just the program, SDL2.dll, the README, the two licences and the
# example series as sigdots.txt, byte for byte examples/sigdots.txt.
# Explorer starts a program in its own folder, so that file is what a
# double-click on the unzipped sigdots.exe plots. Exits non-zero on any
# failure.
# Usage: scripts/check-windows-package.sh build-dir version
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build_dir=$(cd "$1" && pwd)
version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "check-windows-package: cpack failed" >&2
  exit 1
fi
zip="$work/package/sigdots-$version-windows-x86_64.zip"
if [ ! -f "$zip" ]; then
  echo "check-windows-package: cpack wrote no $(basename "$zip"):" \
    "$(ls "$work/package")" >&2
  exit 1
fi

mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
contents=$(cd "$work/unzipped" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
expected="LICENSE-SDL2.txt LICENSE.txt README.md SDL2.dll sigdots.exe sigdots.txt "
failures=0
if [ "$contents" != "$expected" ]; then
  echo "check-windows-package: the ZIP holds: $contents; expected: $expected" >&2
  failures=1
fi
if ! cmp -s examples/sigdots.txt "$work/unzipped/sigdots.txt"; then
  echo "check-windows-package: the ZIP's sigdots.txt is not examples/sigdots.txt" >&2
  failures=1
fi
[ "$failures" -eq 0 ] && echo "check-windows-package: $(basename "$zip") OK"
exit "$failures"
