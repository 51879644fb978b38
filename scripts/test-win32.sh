#!/usr/bin/env bash
# Builds the Windows module (win32 preset) and runs its tests under Wine.
#
#   scripts/test-win32.sh [CTEST ARGUMENTS...]
#
# Every run gets a fresh Wine prefix in build/win32/wine, one Xvfb display
# and one wineserver kept alive for the whole run, so that each test program
# starts quickly. The dependencies come from scripts/install-deps.sh win32.
set -euo pipefail
cd "$(dirname "$0")/.."
export LIMESIFTER_WINE_DIR="$PWD/build/win32/wine"

if [ "${1-}" = "--inside-display" ]; then
  # Within the display: the prefix, its server, the tests; the server stops
  # whatever the tests did.
  shift
  scripts/wine-run --init
  scripts/wine-run --start-server
  trap 'scripts/wine-run --stop-server' EXIT
  ctest --preset win32 "$@"
  exit
fi

cmake --preset win32 >/dev/null
cmake --build --preset win32

rm -rf "$LIMESIFTER_WINE_DIR/prefix"
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside-display "$@"
