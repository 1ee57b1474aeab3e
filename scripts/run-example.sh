#!/usr/bin/env bash
# Installs what is missing, builds, and shows the example series: the
# program reads sigdots.txt from its working directory, here examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh -DSIGDOTS_BUILD_TESTS=OFF -DSIGDOTS_BUILD_BENCHMARKS=OFF
cd examples
exec ../build/sigdots
