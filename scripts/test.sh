#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs the whole test suite:
# the native build with CTest, then the Windows build under Wine.
#
#   scripts/test.sh [-h | --help]
#
# CTest prints one line per test. Then a line for each test that was skipped,
# with the reason it gave, and last the verdict on both suites, with their
# counts: "test: passed: native N of M passed, K skipped; Windows ..." (or
# "test: FAILED: ...", with the failed ones counted too). Installing and
# building are quiet: their output goes to build/test-build.log (the Windows
# build's to build/win32-build.log), shown when a step fails. Exits 0 when
# both suites passed, else 1.
set -euo pipefail
cd "$(dirname "$0")/.."
script_name=test log=build/test-build.log
. scripts/lib/common.sh
. scripts/lib/verdict.sh

if [ $# -gt 0 ]; then
  case "$1" in
    -h|--help) print_help "$0"; exit 0 ;;
    *) echo "usage: scripts/test.sh [-h | --help]" >&2; exit 2 ;;
  esac
fi

mkdir -p build
: >"$log"

echo "test: packages, native build (output in $log)"
quietly scripts/install-deps.sh all
quietly configure --preset native
quietly cmake --build --preset native

native_out=build/test-native.out
native=0
ctest --preset native | one_line_per_test | tee "$native_out" || native=$?

win32_out=build/test-win32.out
win32=0
echo "test: Windows build and its tests under Wine"
# The Windows build folder too may be an older generator's.
quietly configure --preset win32
scripts/test-win32.sh | tee "$win32_out" || win32=$?

verdict="native $(counts "$native_out"); Windows $(counts "$win32_out")"
skip_reasons "$native_out" build/native/Testing/Temporary/LastTest.log native
skip_reasons "$win32_out" build/win32/Testing/Temporary/LastTest.log Windows
if [ "$native" -eq 0 ] && [ "$win32" -eq 0 ]; then
  echo "test: passed: $verdict"
else
  echo "test: FAILED: $verdict"
  exit 1
fi
