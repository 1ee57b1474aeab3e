#!/usr/bin/env bash
# Fuzzes the sample reader, the load loop and the load in pieces with
# libFuzzer (clang, with AddressSanitizer and UndefinedBehaviorSanitizer)
# for a bounded time and fails on any finding. The corpus grows in
# build-fuzz/corpus from the test fixtures and the example; a finding is
# left in build-fuzz/findings and belongs, once fixed, under
# tests/fuzz/fixtures/findings.
#
#   scripts/fuzz.sh [seconds]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
# Inputs run to more than two of the reader's 8192-byte buffers, so that
# fields and line ends fall across a refill too.
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "-DSIGDOTS_SANITIZE=address;undefined" \
  -DSIGDOTS_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target sigdots_load_fuzzer

seeds=(tests/fuzz/fixtures tests/e2e/fixtures examples)
[ -d tests/input/fixtures ] && seeds+=(tests/input/fixtures)
mkdir -p "$build/corpus" "$build/findings"

# A finding ends the run at once with a non-zero exit code and leaves the
# input that caused it behind as findings/crash-*, leak-*, timeout-* or oom-*.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/tests/fuzz/sigdots_load_fuzzer" \
  -max_total_time="$seconds" -max_len=20000 -timeout=5 -rss_limit_mb=2048 \
  -dict=tests/fuzz/sample_file.dict -artifact_prefix="$build/findings/" \
  -print_final_stats=1 "$build/corpus" "${seeds[@]}" 2>"$build/fuzz.log" || {
  status=$?
  tail -n 60 "$build/fuzz.log" >&2
  echo "fuzz: finding (exit $status); input kept in $build/findings/" >&2
  exit 1
}

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz.log")
corpus=$(find "$build/corpus" -type f | wc -l)
coverage=$(grep -o 'cov: [0-9]*' "$build/fuzz.log" | tail -n 1)
echo "fuzz: no finding in ${seconds} s: ${runs} inputs run, corpus of ${corpus} inputs, ${coverage}"
