#!/usr/bin/env bash
# Builds the Windows module (win32 preset) and runs its tests under Wine.
#
#   scripts/test-win32.sh [CTEST ARGUMENTS...]
#   scripts/test-win32.sh -h | --help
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
script_name=test-win32 log=build/win32-build.log
. scripts/lib/common.sh
export LIMESIFTER_WINE_DIR="$PWD/build/win32/wine"

case "${1-}" in
  -h|--help) print_help "$0"; exit 0 ;;
esac

if [ "${1-}" = "--inside-display" ]; then
  # Within the display: the prefix, its server, the tests; the server stops
  # whatever the tests did.
  shift
  scripts/wine-run --reset
  scripts/wine-run --start-server
  trap 'scripts/wine-run --stop-server' EXIT
  ctest --preset win32 "$@" | one_line_per_test
  exit
fi

mkdir -p build
: >"$log"
quietly configure --preset win32
quietly cmake --build --preset win32

xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside-display "$@"
