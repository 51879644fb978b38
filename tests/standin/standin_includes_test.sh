#!/usr/bin/env bash
# The stand-in's files include one another one way: a header and its source
# taken as one unit, no unit includes itself through others.
# scripts/include-graph.sh sees folders only; this looks inside standin/.
#
#   standin_includes_test.sh STANDIN_DIR
set -euo pipefail
standin=${1:?usage: standin_includes_test.sh STANDIN_DIR}

# "unit unit" for every include of a stand-in file by another unit.
edges() {
  local file unit included
  for file in "$1"/*.h "$1"/*.cpp "$1"/*/*.cpp; do
    [ -e "$file" ] || continue
    unit=$(basename "$file")
    unit=${unit%.*}
    sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"standin/\(.*\)"|\1|p' "$file" |
      while read -r included; do
        included=$(basename "$included")
        included=${included%.*}
        if [ "$included" != "$unit" ]; then echo "$unit $included"; fi
      done
  done | sort -u
}

# tsort fails on a loop and names its units.
no_loop() {
  local loops
  if ! loops=$(edges "$1" | tsort 2>&1 >/dev/null); then
    echo "$loops" | sed -n 's/^tsort: \([^ :]*\)$/  \1/p'
    return 1
  fi
}

# The check itself: a loop planted in a scratch tree fails it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '#include "standin/b.h"\n' >"$scratch/a.cpp"
printf '#pragma once\n' >"$scratch/a.h"
printf '#pragma once\n#include "standin/a.h"\n' >"$scratch/b.h"
if no_loop "$scratch" >/dev/null; then
  echo "standin-includes: a planted loop went unseen" >&2
  exit 1
fi

if ! on_loop=$(no_loop "$standin"); then
  echo "standin-includes: units on a loop:" >&2
  echo "$on_loop" >&2
  exit 1
fi
echo "standin-includes: $(edges "$standin" | wc -l) includes between units, no loop"
