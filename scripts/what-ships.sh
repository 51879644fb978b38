#!/usr/bin/env bash
# Lists the files of the checkout that LimeSifter.dll is made from: what the
# Windows build compiles and links into it, and the project's headers those
# sources include, each with its number of lines, then the total.
#
#   scripts/what-ships.sh [WIN32_BUILD_DIR]   (default: build/win32, built)
#   scripts/what-ships.sh -h | --help
#
# docs/architecture.md opens with this list; the Windows test
# ArchitectureListsWhatShips keeps the two the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/common.sh"
case "${1-}" in
  -h|--help) print_help "$0"; exit 0 ;;
  -*) echo "usage: scripts/what-ships.sh [WIN32_BUILD_DIR] | -h | --help" >&2; exit 2 ;;
esac
build=${1:-$root/build/win32}
cd "$build"
inputs=$(ninja -t inputs LimeSifter.dll)
objects=$(grep -E '\.(obj|res)$' <<<"$inputs" || true)
{
  grep "^$root/" <<<"$inputs" || true
  # Each object's headers, from the build's dependency log.
  if [ -n "$objects" ]; then
    # shellcheck disable=SC2086
    ninja -t deps $objects | sed -n 's/^    //p' | grep "^$root/" || true
  fi
} | sed "s|^$root/||" | grep -v '^build/' | LC_ALL=C sort -u |
  grep -v '\.ico$' | (cd "$root" && xargs wc -l) | sed 's/^ *//'
