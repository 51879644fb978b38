#!/usr/bin/env bash
# scripts/include-graph.sh --check over scratch trees: a cycle fails the check
# and is named, a tree without one passes.
#
#   include_graph_cycle_test.sh SCRIPT
set -euo pipefail
script=${1:?usage: $0 scripts/include-graph.sh}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# A source file with the given lines, its folders made.
source_file() {
  local path=$1
  shift
  mkdir -p "$(dirname "$path")"
  printf '%s\n' "$@" >"$path"
}

# case NAME EXPECTED-STATUS EXPECTED-STDERR EXPECTED-EDGES, over $tree.
expect() {
  local name=$1 status=$2 message=$3 edges=$4 got=0
  "$script" --tree "$tree" --check >"$scratch/out" 2>"$scratch/err" || got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$scratch/err")" != "$message" ] ||
     [ "$(cat "$scratch/out")" != "$edges" ]; then
    echo "FAIL $name: status $got (want $status)"
    echo "  stderr: $(cat "$scratch/err") (want: $message)"
    echo "  edges: $(tr '\n' ';' <"$scratch/out") (want: $(tr '\n' ';' <<<"$edges"))"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

tree=$scratch/two
source_file "$tree/core/a.h" '#include "profile/b.h"'
source_file "$tree/profile/b.h" '#include "core/a.h"'
source_file "$tree/plugin/c.cpp" '#include "core/a.h"'
expect "two folders including each other" 1 \
  "include-graph: folders on a cycle: core profile" \
  "$(printf '%s\n' 'core -> profile' 'plugin -> core' 'profile -> core')"

# The loop closes on a last line without a newline; the platform folder is a
# node of its own.
tree=$scratch/three
source_file "$tree/core/a.h" '#include "extraction/b.h"'
source_file "$tree/extraction/b.h" '  #  include "platform/posix/c.h"  // why'
mkdir -p "$tree/platform/posix"
printf '#include "d.h"\n#include "core/a.h"' >"$tree/platform/posix/c.h"
: >"$tree/platform/posix/d.h"
source_file "$tree/plugin/e.cpp" '#include "core/a.h"'
expect "a loop through three folders" 1 \
  "include-graph: folders on a cycle: core extraction platform/posix" \
  "$(printf '%s\n' 'core -> extraction' 'extraction -> platform/posix' \
      'platform/posix -> core' 'plugin -> core')"

tree=$scratch/none
source_file "$tree/core/a.h" '#include "core/b.h"' '#include <vector>'
source_file "$tree/core/b.h" '#include "gone/missing.h"'
source_file "$tree/profile/b.h" '#include "core/a.h"'
source_file "$tree/plugin/c.cpp" '#include "profile/b.h"' '#include "core/a.h"'
expect "layers pointing one way" 0 "" \
  "$(printf '%s\n' 'plugin -> core' 'plugin -> profile' 'profile -> core')"

[ "$failures" = 0 ]
