#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs the whole test suite:
# the native build with CTest, then the Windows build under Wine.
#
# CTest prints one line per test. Installing and building are quiet: their
# output goes to build/test-build.log (the Windows build's to
# build/win32-build.log), shown when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

log=build/test-build.log
mkdir -p build
: >"$log"
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "test: failed: $*; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
}

# CTest's lines without its "Start" lines and without the dots that pad every
# name to the longest one: a line per test, as wide as its name needs.
one_line_per_test() {
  sed -u -E -e '/^ +Start +[0-9]+: /d' \
    -e 's/^( *[0-9]+\/[0-9]+ Test +#[0-9]+: [^ ]+) \.+ */\1  /'
}

echo "test: packages, native build (output in $log)"
quietly scripts/install-deps.sh all
quietly cmake --preset native
quietly cmake --build --preset native
ctest --preset native | one_line_per_test

if [ -x scripts/test-win32.sh ]; then
  echo "test: Windows build and its tests under Wine"
  scripts/test-win32.sh
fi
