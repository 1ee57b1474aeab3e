#!/usr/bin/env bash
# Writes the copyright file of the Debian package, in Debian's
# machine-readable format, made from LICENSE: its "Copyright (c)" line gives
# the holders and the text after that line the terms, so that the licence
# stands in one place.
# Usage: cmake/debian-copyright.sh LICENSE PACKAGE OUTPUT
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 LICENSE PACKAGE OUTPUT" >&2
  exit 2
fi
license=$1 package=$2 output=$3

holders=$(sed -n 's/^Copyright (c) //p' "$license")
if [ -z "$holders" ]; then
  echo "$license: no line 'Copyright (c) YEAR HOLDERS'" >&2
  exit 1
fi
# The terms start at the first text after the copyright line; in the file
# their empty lines are written " .".
terms=$(awk 'started || (seen && NF) { started = 1; print (NF ? " " $0 : " .") }
             /^Copyright \(c\) / { seen = 1 }' "$license")

cat >"$output" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $package

Files: *
Copyright: $holders
Comment: Expat is the name by which Debian knows the MIT licence.
License: Expat
$terms
EOF
