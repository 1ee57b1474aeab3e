#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the unit and end-to-end tests; then with ThreadSanitizer and runs the
# end-to-end tests, where the presentation thread draws, waits, closes and
# takes signals beside the main thread.
#
# The sanitizers write their reports to log files, never to standard error,
# where the tests compare the program's text byte for byte: a report there
# would pass for the program's own. Any log file fails the run.
#
#   scripts/test-sanitizers.sh [address|thread]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
# Also the program run as another user writes its reports here.
chmod 1777 "$logs"

# The desktop suites run under openbox alone (the window manager is not the
# program under check), so the label of the other window managers' runs is
# left out too.
beyond_openbox=more_window_managers

# Tests of the sources and the package, with nothing to check at run time;
# the file beyond 4 GiB is read byte for byte, which under AddressSanitizer
# takes minutes and reads no differently from the file of NUL bytes.
not_checked='^(package_and_install|source_tools|manual_page_.*|loading_beyond_4_gib\..*)$'

configure_and_build() {
  local build="$1" sanitizers="$2"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIGDOTS_WARNINGS_AS_ERRORS=ON \
    "-DSIGDOTS_SANITIZE=$sanitizers" >/dev/null
  cmake --build "$build" --parallel "$jobs"
}

fail_on_reports() {
  local name="$1"
  # Now and then the leak checker, at a test process's exit, cannot stop one
  # of its threads to read its registers; and a fault on a reading thread
  # ends the process from that thread's signal stack, which the address
  # checker does not know, so it warns that it will not clear the stack it
  # leaves. A log that says only so tells nothing of the program; one with
  # any report beside it still fails the run.
  local report
  local benign='Unable to get registers from thread|ASan is ignoring requested __asan_handle_no_return|^False positive error reports may follow|^For details see https://github.com/google/sanitizers/issues/189'
  for report in "$logs"/*; do
    if [ -f "$report" ] && ! grep -qvE "$benign" "$report"; then
      rm -f "$report"
    fi
  done
  if [ -n "$(ls -A "$logs")" ]; then
    for report in "$logs"/*; do
      echo "=== $report" >&2
      cat "$report" >&2
    done
    echo "$name: sanitizer reports above" >&2
    exit 1
  fi
  echo "$name: no sanitizer report"
}

run_address() {
  configure_and_build build-asan "address;undefined"
  ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
  UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1" \
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/leak.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -E "$not_checked" \
      -LE "$beyond_openbox" </dev/null
  fail_on_reports "address and undefined behaviour"
}

run_thread() {
  configure_and_build build-tsan thread
  # Without address-space randomisation the thread checker's fixed memory
  # layout fits whatever the kernel's randomisation settings; children
  # inherit it.
  # A fault signal sent while another thread waits on a stopped X server
  # leaves the thread checker's own exit handling waiting for seconds, past
  # the test's limit; the plain and address-checked runs cover that case.
  # Now and then the thread checker never hands a termination request sent
  # while the program draws to the program's handler: the process then shows
  # no signal pending and its main thread waits at its safe point for good.
  # Such a case is run once more; the plain and address-checked runs, where
  # every signal arrives, pass it every time, and a race report still fails
  # the run.
  # The thread checker's own thread in the program wakes ten times a second,
  # so the check that a waiting program wakes for nothing is left to the
  # other runs.
  TSAN_OPTIONS="log_path=$logs/tsan:halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/thread.supp" \
    setarch "$(uname -m)" --addr-no-randomize \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -R 'e2e_' --repeat until-pass:2 \
      -E 'e2e_stalled_(open|end)_fault|wakes_for_nothing' -LE "$beyond_openbox" </dev/null
  fail_on_reports "threads"
}

case "${1:-both}" in
  address) run_address ;;
  thread) run_thread ;;
  both) run_address && run_thread ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
