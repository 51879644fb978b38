#!/usr/bin/env bash
# docs/architecture.md lists what LimeSifter.dll is made from as
# scripts/what-ships.sh finds it in this build.
#   what_ships_test.sh BINARY_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
doc=$source/docs/architecture.md
listed=$(awk '/^## What ships/{on=1} on && /^```$/{n++; next} on && n==1' "$doc")
found=$("$source/scripts/what-ships.sh" "$build")
if [ "$listed" != "$found" ]; then
  echo "docs/architecture.md's list of what ships is not the build's:" >&2
  diff <(printf '%s\n' "$listed") <(printf '%s\n' "$found") >&2 || true
  echo "(scripts/what-ships.sh prints the list to put there)" >&2
  exit 1
fi
