#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs the whole test suite:
# the native build with CTest, then the Windows build under Wine.
#
#   scripts/test.sh [-h | --help]
#
# CTest prints one line per test; the last line is the verdict on both
# suites, with their counts. Installing and building are quiet: their output
# goes to build/test-build.log (the Windows build's to build/win32-build.log),
# shown when a step fails. Exits 0 when both suites passed, else 1.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  case "$1" in
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: scripts/test.sh [-h | --help]" >&2; exit 2 ;;
  esac
fi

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
# A build folder left by another generator is configured afresh.
# CI sets LIMESIFTER_WARNINGS_AS_ERRORS=ON: a warning fails its build.
warnings=(-DLIMESIFTER_WARNINGS_AS_ERRORS="${LIMESIFTER_WARNINGS_AS_ERRORS:-OFF}")
configure() { cmake "$@" "${warnings[@]}" || cmake "$@" "${warnings[@]}" --fresh; }

# CTest's lines without its "Start" lines and without the dots that pad every
# name to the longest one: a line per test, as wide as its name needs.
one_line_per_test() {
  sed -u -E -e '/^ +Start +[0-9]+: /d' \
    -e 's/^( *[0-9]+\/[0-9]+ Test +#[0-9]+: [^ ]+) \.+ */\1  /'
}

# "N of M passed" from CTest's summary in a suite's output, else why not.
counts() {
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$summary" ]; then
    echo "did not run to its end"
    return
  fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  echo "$((total - failed)) of $total passed"
}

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

verdict="native $(counts "$native_out"), Windows $(counts "$win32_out")"
if [ "$native" -eq 0 ] && [ "$win32" -eq 0 ]; then
  echo "test: passed: $verdict"
else
  echo "test: FAILED: $verdict"
  exit 1
fi
