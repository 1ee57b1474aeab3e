#!/usr/bin/env bash
# Writes the changelog of the Debian package, made from CHANGELOG.md: each
# heading "## VERSION - YYYY-MM-DD" opens an entry, the list under it becomes
# the entry's changes, and the maintainer signs the entry on the release day.
# Fails when the newest heading is not for VERSION, so that a new project
# version without its entry stops the build, and on a heading of another form,
# which would otherwise drop a release from the package's changelog.
# Usage: cmake/debian-changelog.sh CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: $0 CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT" >&2
  exit 2
fi
changelog=$1 package=$2 version=$3 maintainer=$4 output=$5

fail() {
  echo "$changelog: $*" >&2
  exit 1
}

# Debian wants the day of the week and the time of day in the signature.
signature() {
  local day=$1 stamp
  stamp=$(date -u -R -d "$day 00:00:00 UTC") || fail "no such day: $day"
  printf '\n -- %s  %s\n' "$maintainer" "$stamp"
}

convert() {
  local line number=0 day=
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    if [[ $line == '## '* ]]; then
      [[ $line =~ ^##\ ([0-9][0-9A-Za-z.+~]*)\ -\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]] ||
        fail "line $number: a release heading reads '## VERSION - YYYY-MM-DD', not '$line'"
      if [ -z "$day" ]; then
        [ "${BASH_REMATCH[1]}" = "$version" ] ||
          fail "no entry for version $version: the newest is for ${BASH_REMATCH[1]};" \
            "add '## $version - YYYY-MM-DD' at the top"
      else
        signature "$day"
        echo
      fi
      printf '%s (%s) unstable; urgency=medium\n\n' "$package" "${BASH_REMATCH[1]}"
      day=${BASH_REMATCH[2]}
    elif [ -n "$day" ] && [ -n "$line" ]; then
      # List items become the entry's starred items; their continuation
      # lines, indented under the item, keep lining up with its text.
      case $line in
        '- '*) printf '  * %s\n' "${line#- }" ;;
        *) printf '  %s\n' "$line" ;;
      esac
    fi
  done <"$changelog"
  [ -n "$day" ] || fail "no release heading, and so no entry for version $version"
  signature "$day"
}

text=$(convert)
printf '%s\n' "$text" >"$output"
