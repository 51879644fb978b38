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

echo "test: packages, native build (output in $log)"
quietly scripts/install-deps.sh all
quietly cmake --preset native
quietly cmake --build --preset native
# CTest's "Start" lines go: each test's result line says all.
ctest --preset native | { grep -Ev '^ +Start +[0-9]+: ' || true; }

if [ -x scripts/test-win32.sh ]; then
  echo "test: Windows build and its tests under Wine"
  scripts/test-win32.sh
fi
