#!/usr/bin/env bash
# bench/run.sh --wine, inside one X display: limesifter.exe against
# bench_floor.exe under Wine, side by side in one hyperfine run per size.
#
#   bench/wine_times.sh OUT WIN32-BUILD PAGES ROUNDS RUNS [PAGES ROUNDS RUNS...]
#
# Under Wine every file call waits for the wineserver, so a busy machine
# slows a run far more than natively, and for seconds at a time: the two
# commands take turns, ROUNDS times RUNS runs each, so that both meet the
# same spells.
#
# OUT is bench/run.sh's results folder (its documents, the floor's plans);
# hyperfine's exports go there as wine-PAGES.json and .md. The floor writes
# its temporary file where the command does, into Wine's own TMP (Wine keeps
# the Unix one from its programs), whose Unix path goes to OUT/wine-tmp.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bench/wine_times.sh OUT WIN32-BUILD PAGES ROUNDS RUNS..."
out=${1:?$usage}
build=${2:?$usage}
shift 2

q() { printf '%q' "$1"; }
windows_path() { scripts/wine-run --with-env winepath -w "$1" | tr -d '\r'; }

scripts/wine-run --init
scripts/wine-run --start-server
trap 'scripts/wine-run --stop-server' EXIT

temp=$(scripts/wine-run --with-env wine cmd /c echo %TMP% | tr -d '\r')
scripts/wine-run --with-env winepath -u "$temp" | tr -d '\r' >"$out/wine-tmp.txt"

while [ $# -ge 3 ]; do
  pages=$1 rounds=$2 runs=$3
  shift 3
  source=$out/docs/bench-$pages.xdw
  output=$out/docs/bench-$pages-抽出.xdw
  floor_output=$out/floor/bench-$pages.xdw
  floor_args="$(q "$(windows_path "$out/plan-$pages.txt")") $(q "$(windows_path "$source")")"
  floor_args+=" $(q "$(windows_path "$floor_output")") $(q "$temp\\bench_floor.tmp")"
  commands=()
  for ((round = 0; round < rounds; round++)); do
    commands+=(--prepare "rm -f $(q "$output")" -n "limesifter.exe run"
      "scripts/wine-run $(q "$build/limesifter.exe") run $(q "$(windows_path "$source")")"
      --prepare "rm -f $(q "$floor_output")" -n "bench_floor.exe"
      "scripts/wine-run $(q "$build/bench_floor.exe") $floor_args")
  done
  hyperfine --shell bash --style basic --time-unit millisecond --runs "$runs" \
    --export-json "$out/wine-$pages.json" --export-markdown "$out/wine-$pages.md" \
    "${commands[@]}"
done
