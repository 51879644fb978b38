#!/usr/bin/env bash
# Builds the native plug-in, its host and the stand-in library, writes the
# sample documents, runs the command over them and shows what it wrote; then
# makes a clone whose option removes the markers and shows its result beside
# the command's.
#
#   scripts/demo.sh [-h | --help]
#
# Installs what is missing with apt-get (scripts/install-deps.sh native).
# Installing and building are quiet: their output goes to
# build/demo-build.log, shown only when a step fails. Everything the demo
# writes, its profiles included, goes to build/demo/. Headings are bold on a
# terminal (not with NO_COLOR set).
set -euo pipefail
cd "$(dirname "$0")/.."
script_name=demo log=build/demo-build.log
. scripts/lib/common.sh

if [ $# -gt 0 ]; then
  case "$1" in
    -h|--help) print_help "$0"; exit 0 ;;
    *) echo "usage: scripts/demo.sh [-h | --help]" >&2; exit 2 ;;
  esac
fi

bin=build/native
demo=build/demo

if [ -t 1 ] && [ -z "${NO_COLOR-}" ]; then
  bold=$'\033[1m' plain=$'\033[0m'
else
  bold='' plain=''
fi
step() { printf '\n%s== %s%s\n' "$bold" "$*" "$plain"; }

mkdir -p build
: >"$log"
echo "Preparing: packages, configuration, build (output in $log)"
quietly scripts/install-deps.sh native
quietly configure --preset native
quietly cmake --build --preset native --target limesifter LimeSifter xdwapi

rm -rf "$demo"
export LIMESIFTER_REGISTRY="$PWD/$demo/registry.sqlite3"
limesifter() { "$bin/limesifter" "$@"; }

step "Sample documents"
limesifter sample "$demo"

step "What the host sees"
limesifter commands

step "The source: marked.xdw"
limesifter show "$demo/marked.xdw"

step "Running the command over every sample (no profile yet: markers stay)"
status=0
limesifter run "$demo/marked.xdw" "$demo/unmarked.xdw" \
  "$demo/報告書.xdw" "$demo/not-a-document.xdw" "$demo/missing.xdw" || status=$?
case $status in
  1) echo "(exit status 1: a document failed, and its lines name it)" ;;
  *) echo "demo: the run ended with exit status $status" >&2; exit 1 ;;
esac

step "The result: 報告書-抽出.xdw"
limesifter show "$demo/報告書-抽出.xdw"

step "A clone of the command, with an option of its own"
clone=$(limesifter clone)
echo "$clone"

# The same option the options dialog shows (limesifter options --command
# NAME, on a terminal), set without it.
step "Its option 目印の付箋は抜出さない (remove the markers): on"
limesifter options --command "$clone" --set on
echo "$clone: $(limesifter options --command "$clone" --show)"

step "Running $clone over a copy of marked.xdw in $demo/clone"
mkdir "$demo/clone"
cp "$demo/marked.xdw" "$demo/clone/"
limesifter run --command "$clone" "$demo/clone/marked.xdw"

step "Markers kept, by the command: $demo/marked-抽出.xdw (pages 2, 5 and 9)"
limesifter show "$demo/marked-抽出.xdw"

step "Markers removed, by $clone: $demo/clone/marked-抽出.xdw"
limesifter show "$demo/clone/marked-抽出.xdw"

step "Files now in $demo"
ls -1 "$demo" "$demo/clone"
