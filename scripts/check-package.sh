#!/usr/bin/env bash
# Checks what a user gets: `cmake --install` into a temporary prefix and the
# Debian package built by cpack into a temporary directory must both hold the
# program, its compressed manual page, the copyright file and the changelog;
# the package must depend on the libxcb, libwayland-client, libdecor and
# libxkbcommon runtimes, on the shared C++ runtime and on no SDL, recommend
# libdecor's plugin (a Wayland title bar drawn by the program), carry the
# project version in its changelog and manual page, pass lintian without an
# error or a warning, and its program must run. Exits non-zero on any failure.
# Usage: scripts/check-package.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-build}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

# Reads a whole command's output before matching, so that grep -q stopping
# early cannot make the command fail on a closed pipe.
holds_line() {
  local text=$1 pattern=$2
  grep -Eq -- "$pattern" <<<"$text"
}

# --- cmake --install -------------------------------------------------------
prefix="$work/prefix"
if cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  [ -x "$prefix/bin/sigdots" ] || fail "cmake --install: no executable bin/sigdots"
  for file in share/man/man1/sigdots.1.gz share/doc/sigdots/copyright share/doc/sigdots/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "cmake --install: no $file"
  done
else
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi

# --- cpack -G DEB ----------------------------------------------------------
if ! (cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package") \
    >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
  exit 1
fi
debs=("$work"/package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "cpack made ${#debs[@]} .deb files, expected one"
  exit 1
fi
deb=${debs[0]}
echo "check-package: built $(basename "$deb")"

contents=$(dpkg-deb -c "$deb")
for file in usr/bin/sigdots usr/share/man/man1/sigdots.1.gz \
    usr/share/doc/sigdots/copyright usr/share/doc/sigdots/changelog.gz; do
  holds_line "$contents" " \./${file//./\\.}\$" || fail "package lacks ./$file"
done

info=$(dpkg-deb -I "$deb")
for runtime in libxcb1 libxcb-shm0 libxcb-icccm4 libxcb-screensaver0 libxcb-randr0 \
    libwayland-client0 libdecor-0-0 libxkbcommon0 libstdc++6; do
  pattern=${runtime//./\\.}
  holds_line "$info" "^ Depends:.*\\b${pattern//+/\\+}\\b" ||
    fail "package does not depend on $runtime"
done
if holds_line "$info" '^ Depends:.*\blibsdl2'; then
  fail "package depends on SDL, which only the Windows build uses"
fi
holds_line "$info" '^ Recommends:.*\blibdecor-0-plugin-1-cairo\b' ||
  fail "package does not recommend libdecor-0-plugin-1-cairo"
for field in Package Version Architecture Maintainer Section Description; do
  holds_line "$info" "^ $field: ." || fail "package has no $field field"
done

# Debian's own checker; its informational notes are no failure.
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  fail "lintian finds errors or warnings in the package"
fi

# The one version of the project reaches the changelog and the manual page.
dpkg-deb -x "$deb" "$work/root"
version=$(dpkg-deb -f "$deb" Version)
share="$work/root/usr/share"
holds_line "$(zcat "$share/doc/sigdots/changelog.gz" 2>/dev/null)" "^sigdots \\(${version//./\\.}\\) " ||
  fail "packaged changelog does not start with version $version"
holds_line "$(zcat "$share/man/man1/sigdots.1.gz" 2>/dev/null)" \
  "^\\.TH SIGDOTS 1 .* \"sigdots ${version//./\\.}\" " ||
  fail "packaged manual page does not name version $version in its header"

# The packaged program, stripped as it is, starts and gives the report of a
# missing sample file, before any display is needed.
mkdir "$work/empty"
expected=$'\nAborting due to runtime error 2 (file not found) at line 8 of sigdots()\n\n'
status=0
(cd "$work/empty" && env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/sigdots" \
  2>"$work/stderr" </dev/null) || status=$?
[ "$status" -eq 2 ] || fail "packaged program without sigdots.txt: exit status $status, expected 2"
[ "$(cat "$work/stderr"; echo x)" = "${expected}x" ] ||
  fail "packaged program without sigdots.txt: unexpected standard error: $(cat -A "$work/stderr")"

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures failure(s)" >&2
  exit 1
fi
echo "check-package: install and package OK"
