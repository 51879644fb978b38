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

cmake --preset win32 >/dev/null
cmake --build --preset win32

export LIMESIFTER_WINE_DIR="$PWD/build/win32/wine"
rm -rf "$LIMESIFTER_WINE_DIR/prefix"

# Inside the display: make the prefix, keep its server up, run the tests,
# and stop the server whatever the tests did.
run_inside() {
  scripts/wine-run --init
  scripts/wine-run --start-server
  trap 'scripts/wine-run --stop-server' EXIT
  ctest --preset win32 "$@"
}
export -f run_inside

xvfb-run -a -s "-screen 0 1024x768x24" bash -c 'run_inside "$@"' run_inside "$@"
