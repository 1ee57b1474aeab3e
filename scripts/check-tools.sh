#!/usr/bin/env bash
# Source checks: clang-format over the C++ files of src/, tests/ and bench/;
# clang-tidy (.clang-tidy) and cppcheck over src/. Prints what each finds and
# exits non-zero when any of them finds something.
# Usage: scripts/check-tools.sh [build-dir]   (default: build)
# The build directory must have been configured: clang-tidy reads the
# compiler flags from its compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-build}" && pwd)
jobs=$(nproc)

# The tree's C++ files under the given folders: tracked ones and new ones
# that git does not ignore, so that work not yet committed is checked too.
cpp_files() {
  local file
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- "$@"
  else
    find "$@" -type f 2>/dev/null
  fi | grep -E '\.(cpp|hpp)$' | sort -u | while read -r file; do
    [ -f "$file" ] && printf '%s\n' "$file"
  done
}

failed=()

mapfile -t formatted < <(cpp_files src tests bench)
echo "check-tools: clang-format, ${#formatted[@]} files"
if [ ${#formatted[@]} -gt 0 ] && ! clang-format --dry-run --Werror "${formatted[@]}"; then
  failed+=(clang-format)
fi

# The Windows files, and the SDL layer that serves Windows alone, are not in
# this build's compile commands; the Windows build compiles them with the
# same warnings, as errors.
mapfile -t sources < <(cpp_files src | grep -E '\.cpp$' | grep -v -e '/windows/' -e '/display/sdl/')
echo "check-tools: clang-tidy, ${#sources[@]} files"
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "check-tools: $build_dir/compile_commands.json is missing; configure the build first" >&2
  failed+=(clang-tidy)
elif [ ${#sources[@]} -gt 0 ]; then
  # One process per file, in parallel; each file's findings are printed
  # together, and only when there are some.
  tidy_out=$(mktemp -d)
  trap 'rm -rf "$tidy_out"' EXIT
  # xargs puts the source file last.
  tidy_one() {
    local out_dir=$1 database_dir=$2 source=$3
    local out=$out_dir/${source//\//_}
    clang-tidy -p "$database_dir" --quiet "$source" >"$out" 2>&1 || { cat "$out"; return 1; }
  }
  export -f tidy_one
  if ! printf '%s\0' "${sources[@]}" |
      xargs -0 -n 1 -P "$jobs" bash -c 'tidy_one "$@"' _ "$tidy_out" "$build_dir"; then
    failed+=(clang-tidy)
  fi
fi

echo "check-tools: cppcheck"
if ! cppcheck --quiet --std=c++20 --language=c++ -I src -j "$jobs" \
    --enable=warning,performance,portability --inline-suppr --error-exitcode=1 src; then
  failed+=(cppcheck)
fi

if [ ${#failed[@]} -ne 0 ]; then
  echo "check-tools: findings from ${failed[*]}" >&2
  exit 1
fi
echo "check-tools: clean"
