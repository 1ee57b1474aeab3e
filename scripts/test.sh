#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every
# test. The end-to-end tests start their own X servers, so no display is
# needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh -DSIGDOTS_WARNINGS_AS_ERRORS=ON -DSIGDOTS_BUILD_TESTS=ON -DSIGDOTS_BUILD_BENCHMARKS=ON
# The checked runs: sanitizers over the tests, the fuzzed reader, memcheck
# over one whole run.
scripts/test-sanitizers.sh
scripts/fuzz.sh
scripts/test-valgrind.sh
# The plain build's tests come last, so that their summary closes the run.
ctest --test-dir build --output-on-failure --parallel "$(nproc)" </dev/null
