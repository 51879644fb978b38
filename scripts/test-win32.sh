#!/usr/bin/env bash
# Builds the Windows module (win32 preset) and runs its tests under Wine.
#
#   scripts/test-win32.sh [CTEST ARGUMENTS...]
#
# The Wine prefix in build/win32/wine is kept from run to run and made again
# only when what it depends on changed (scripts/wine-run keeps its stamp);
# each run starts it with the user registry it was made with, so that what
# tests wrote there last time is gone. One Xvfb display and one wineserver
# are kept alive for the whole run, so that each test program starts quickly
# (a test with a registry of its own has a server of its own for as long as
# it runs: scripts/wine-run --own-registry).
# The build is quiet: its output goes to build/win32-build.log, shown when it
# fails. The dependencies come from scripts/install-deps.sh win32.
set -euo pipefail
cd "$(dirname "$0")/.."
export LIMESIFTER_WINE_DIR="$PWD/build/win32/wine"

if [ "${1-}" = "--inside-display" ]; then
  # Within the display: the prefix, its server, the tests; the server stops
  # whatever the tests did.
  shift
  scripts/wine-run --reset
  scripts/wine-run --start-server
  trap 'scripts/wine-run --stop-server' EXIT
  # CTest's lines without its "Start" lines and without the dots that pad
  # every name to the longest one: a line per test, as wide as its name needs.
  ctest --preset win32 "$@" | sed -u -E -e '/^ +Start +[0-9]+: /d' \
    -e 's/^( *[0-9]+\/[0-9]+ Test +#[0-9]+: [^ ]+) \.+ */\1  /'
  exit
fi

log=build/win32-build.log
mkdir -p build
# CI sets LIMESIFTER_WARNINGS_AS_ERRORS=ON: a warning fails the build.
warnings=-DLIMESIFTER_WARNINGS_AS_ERRORS="${LIMESIFTER_WARNINGS_AS_ERRORS:-OFF}"
if ! { cmake --preset win32 "$warnings" && cmake --build --preset win32; } >"$log" 2>&1; then
  echo "test-win32: the Windows build failed; its output:" >&2
  cat "$log" >&2
  exit 1
fi

xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside-display "$@"
