#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every
# test, the Windows build's under wine included. The end-to-end tests start
# their own X servers, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# The plain build also runs the end-to-end suites against the Windows
# program under wine.
scripts/build.sh -DSIGDOTS_WARNINGS_AS_ERRORS=ON -DSIGDOTS_BUILD_TESTS=ON -DSIGDOTS_BUILD_BENCHMARKS=ON \
  -DSIGDOTS_WINDOWS_BUILD="$PWD/build-windows"
# The checked runs: sanitizers over the tests, the fuzzed reader, memcheck
# over one whole run.
scripts/test-sanitizers.sh
scripts/fuzz.sh
scripts/test-valgrind.sh
# The Windows build, cross-built here, and its unit tests under wine.
scripts/build-windows.sh -DSIGDOTS_WARNINGS_AS_ERRORS=ON
# Now and then wine ends a test program at its start, with nothing written,
# when many start at once; such a test is run once more.
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)" --repeat until-pass:2 </dev/null
# The plain build's tests come last, the desktop cases after the rest, so
# that their summary closes the run. The desktops are real window managers
# and compositors, each started for a case beside others; a desktop case
# that one of them holds back past its limit under the load of the run is
# run once more, and a failure twice fails the run.
ctest --test-dir build --output-on-failure --parallel "$(nproc)" -E 'e2e_' </dev/null
ctest --test-dir build --output-on-failure --parallel "$(nproc)" -R 'e2e_' --repeat until-pass:2 </dev/null
