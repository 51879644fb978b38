#!/usr/bin/env bash
# The benchmark of the native product: one run of the command over large
# stand-in documents, timed against a jq program that does the same job.
#
#   bench/run.sh [--quick] [--out DIR] [--build DIR] [--update-docs]
#                [--profile] [--wine] [--win32-build DIR]
#
#   --quick        1,000 and 10,000 pages only, few runs: a smoke run
#   --out DIR      scratch and results folder (default: BUILD/run)
#   --build DIR    native build folder (default: build/bench)
#   --update-docs  writes the results and the chart into docs/performance.md
#                  and docs/performance.png
#   --profile      callgrind on the 10,000-page document: instructions per
#                  object file; and the document-library calls of a run
#                  counted against what the extraction steps prescribe
#   --wine         limesifter.exe under Wine against the native run
#   --win32-build DIR  Windows build folder (default: build/bench-win32)
#
# Installs what it needs (scripts/install-deps.sh native, bench, and win32
# with --wine), builds, generates the documents, measures and prints a
# table. Installing and building are quiet: their output goes to
# BUILD/bench-build.log, shown when a step fails. Fails when the command's
# output and jq's differ.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

quick=false update_docs=false profile=false wine=false
build=build/bench win32_build=build/bench-win32 out=
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=true ;;
    --update-docs) update_docs=true ;;
    --profile) profile=true ;;
    --wine) wine=true ;;
    --out) out=${2:?--out needs a folder}; shift ;;
    --build) build=${2:?--build needs a folder}; shift ;;
    --win32-build) win32_build=${2:?--win32-build needs a folder}; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

absolute() { case "$1" in /*) echo "$1" ;; *) echo "$repo/$1" ;; esac; }
build=$(absolute "$build")
win32_build=$(absolute "$win32_build")
out=$(absolute "${out:-$build/run}")

step() { printf '\n== %s\n' "$*" >&2; }
die() { echo "bench: $*" >&2; exit 1; }

# Sizes, and per size the timed runs, warm-up runs and peak-memory runs.
if $quick; then
  sizes=(1000 10000)
  declare -A runs=([1000]=3 [10000]=2) warmups=([1000]=1 [10000]=1) \
    rss_runs=([1000]=2 [10000]=2)
else
  sizes=(1000 10000 100000)
  declare -A runs=([1000]=10 [10000]=5 [100000]=3) \
    warmups=([1000]=2 [10000]=1 [100000]=0) \
    rss_runs=([1000]=3 [10000]=3 [100000]=3)
fi
profile_pages=10000

# The results folder is emptied only when an earlier run made it (its mark
# inside); anything else is refused before any work.
if [ ! -e "$out/.bench-run" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ]; then
  die "$out is not empty and not an earlier run's folder; give another --out"
fi

mkdir -p "$build"
log=$build/bench-build.log
: >"$log"
# Runs a preparing step with its output in the log; on failure, the log.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "bench: failed: $*; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
}
# A build folder left by another generator is configured afresh.
configure() { cmake "$@" || cmake "$@" --fresh; }

step "Tools (output in $log)"
quietly scripts/install-deps.sh native
quietly scripts/install-deps.sh bench
if $wine; then quietly scripts/install-deps.sh win32; fi

step "Native build in $build"
quietly configure --preset native -B "$build"
quietly cmake --build "$build" --target limesifter LimeSifter xdwapi
limesifter=$build/limesifter

rm -rf "$out"
mkdir -p "$out/docs" "$out/jq" "$out/tmp"
touch "$out/.bench-run"
docs=$out/docs
export LIMESIFTER_REGISTRY=$out/registry.sqlite3
export TMP=$out/tmp
unset LIMESIFTER_PLUGIN LIMESIFTER_STANDIN_TRACE LIMESIFTER_STANDIN_FAULTS

document() { echo "$docs/bench-$1.xdw"; }
plugin_output() { echo "$docs/bench-$1-抽出.xdw"; }
jq_output() { echo "$out/jq/bench-$1.xdw"; }
q() { printf '%q' "$1"; }

# What runs before each run of the command: a fresh registry, an empty
# temporary folder, no output from an earlier run.
plugin_prepare() {
  echo "rm -rf $(q "$LIMESIFTER_REGISTRY") $(q "$TMP") $(q "$(plugin_output "$1")")" \
    "&& mkdir $(q "$TMP")"
}
plugin_command() { echo "$(q "$limesifter") run $(q "$(document "$1")")"; }
jq_prepare() { echo "rm -f $(q "$(jq_output "$1")")"; }
jq_command() {
  echo "jq --indent 2 -f $(q "$repo/bench/select-marked.jq") $(q "$(document "$1")")" \
    "> $(q "$(jq_output "$1")")"
}

# The command's output must hold exactly the pages that jq selected.
verify() {
  local pages=$1 ours theirs
  ours=$(plugin_output "$pages") theirs=$(jq_output "$pages")
  [ -f "$ours" ] || die "$pages pages: the command wrote no output ($ours)"
  [ -f "$theirs" ] || die "$pages pages: jq wrote no output"
  if cmp -s "$ours" "$theirs"; then
    echo "$pages pages: the command's output and jq's are identical" \
      "($(jq '.pages | length' "$ours") pages)" >&2
    return
  fi
  if [ "$(jq -cS . "$ours")" = "$(jq -cS . "$theirs")" ]; then
    echo "$pages pages: same document as jq's, written differently" >&2
    return
  fi
  die "$pages pages: the command's output differs from jq's:" \
    "$(jq '.pages | length' "$ours") pages against $(jq '.pages | length' "$theirs");" \
    "compare $ours and $theirs"
}

# Peak resident set (KiB) of COMMAND, the smallest of N runs, PREPARE before each.
peak_rss() {
  local n=$1 prepare=$2 command=$3 best= kib i
  for ((i = 0; i < n; i++)); do
    bash -c "$prepare"
    /usr/bin/time -f %M -o "$out/rss.txt" bash -c "exec $command" >/dev/null 2>&1 ||
      die "failed: $command"
    kib=$(tail -n 1 "$out/rss.txt")
    if [ -z "$best" ] || [ "$kib" -lt "$best" ]; then best=$kib; fi
  done
  echo "$best"
}

results=$out/results.tsv
printf 'pages\tbytes\tls_min\tls_median\tjq_min\tjq_median\tls_rss_kib\tjq_rss_kib\n' >"$results"
for pages in "${sizes[@]}"; do
  step "$pages pages"
  bench/generate.py --pages "$pages" --out "$(document "$pages")"
  hyperfine --shell bash --style basic --runs "${runs[$pages]}" --warmup "${warmups[$pages]}" \
    --export-json "$out/hyperfine-$pages.json" \
    --prepare "$(plugin_prepare "$pages")" -n "limesifter run ($pages pages)" \
    "$(plugin_command "$pages")" \
    --prepare "$(jq_prepare "$pages")" -n "jq ($pages pages)" \
    "$(jq_command "$pages")" >&2
  verify "$pages"
  ls_rss=$(peak_rss "${rss_runs[$pages]}" "$(plugin_prepare "$pages")" "$(plugin_command "$pages")")
  jq_rss=$(peak_rss "${rss_runs[$pages]}" "$(jq_prepare "$pages")" "$(jq_command "$pages")")
  jq -r --arg pages "$pages" --arg bytes "$(stat -c %s "$(document "$pages")")" \
    --arg ls_rss "$ls_rss" --arg jq_rss "$jq_rss" \
    '[$pages, $bytes, .results[0].min, .results[0].median,
      .results[1].min, .results[1].median, $ls_rss, $jq_rss] | @tsv' \
    "$out/hyperfine-$pages.json" >>"$results"
done

report_args=(--results "$results")

if $profile; then
  step "Profile: callgrind on $profile_pages pages"
  pages=$profile_pages
  [ -f "$(document "$pages")" ] ||
    bench/generate.py --pages "$pages" --out "$(document "$pages")"
  bash -c "$(plugin_prepare "$pages")"
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
    "$limesifter" run "$(document "$pages")" 2>"$out/callgrind.log" ||
    die "callgrind run failed (see $out/callgrind.log)"
  bench/callgrind_objects.py "$out/callgrind.out" \
    LimeSifter.so xdwapi.so libc.so libstdc++ limesifter >"$out/objects.txt"
  # awk reads to the end: no broken pipe upstream.
  callgrind_annotate --threshold=90 "$out/callgrind.out" 2>/dev/null |
    awk '/file:function/ { on = 1 } on && shown++ < 200' >"$out/functions.txt"
  cat "$out/objects.txt" >&2

  step "Profile: document-library calls on $profile_pages pages"
  : >"$out/calls.txt"
  bash -c "$(plugin_prepare "$pages")"
  LIMESIFTER_STANDIN_TRACE=$out/trace.txt "$limesifter" run "$(document "$pages")" \
    2>/dev/null
  echo "option off: $(bench/prescribed_calls.py "$(document "$pages")" "$out/trace.txt" ||
    echo FAILED)" | tee -a "$out/calls.txt" >&2
  # With the option on: a clone's profile with style 1 in a registry of its own.
  bash -c "$(plugin_prepare "$pages")"
  clone=$("$limesifter" clone)
  python3 - "$LIMESIFTER_REGISTRY" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
changed = db.execute("UPDATE key_values SET data = ? WHERE name = ?",
                     (bytes([1, 0, 0, 0]), b"style")).rowcount
db.commit()
sys.exit(0 if changed == 1 else "bench: the clone's style value is not where expected")
EOF
  rm -f "$out/trace-omit.txt"
  LIMESIFTER_STANDIN_TRACE=$out/trace-omit.txt "$limesifter" run --command "$clone" \
    "$(document "$pages")" 2>/dev/null
  echo "option on: $(bench/prescribed_calls.py --omit-markers "$(document "$pages")" \
    "$out/trace-omit.txt" || echo FAILED)" | tee -a "$out/calls.txt" >&2
  if grep -q FAILED "$out/calls.txt"; then
    cat "$out/calls.txt" >&2
    die "the runs did not make the prescribed calls"
  fi
  report_args+=(--objects "$out/objects.txt" --functions "$out/functions.txt"
    --calls "$out/calls.txt" --profile-pages "$profile_pages")
fi

if $wine; then
  step "Windows build in $win32_build"
  quietly configure --preset win32 -B "$win32_build"
  quietly cmake --build "$win32_build" --target limesifter LimeSifter xdwapi
  wine_sizes=(10000)
  $quick || wine_sizes+=(100000)
  printf 'pages\tnative_min\tnative_median\twine_min\twine_median\n' >"$out/wine.tsv"
  for pages in "${wine_sizes[@]}"; do
    [ -f "$(document "$pages")" ] ||
      bench/generate.py --pages "$pages" --out "$(document "$pages")"
  done
  step "Wine: limesifter.exe against the native host"
  # Inside one display and one wineserver, as scripts/test-win32.sh runs
  # the tests; xvfb-run's shell passes variables, not functions.
  export LIMESIFTER_WINE_DIR=$win32_build/wine LIMESIFTER_HOST_NONINTERACTIVE=1
  export BENCH_OUT=$out BENCH_DOCS=$docs BENCH_NATIVE=$limesifter \
    BENCH_EXE=$win32_build/limesifter.exe BENCH_SIZES="${wine_sizes[*]}"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    q() { printf "%q" "$1"; }
    scripts/wine-run --init
    scripts/wine-run --start-server
    trap "scripts/wine-run --stop-server" EXIT
    for pages in $BENCH_SIZES; do
      source=$BENCH_DOCS/bench-$pages.xdw
      output=$BENCH_DOCS/bench-$pages-抽出.xdw
      windows_source=$(scripts/wine-run --with-env winepath -w "$source" | tr -d "\r")
      hyperfine --shell bash --style basic --runs "$([ "$pages" -ge 100000 ] && echo 2 || echo 3)" \
        --export-json "$BENCH_OUT/hyperfine-wine-$pages.json" \
        --prepare "rm -rf $(q "$LIMESIFTER_REGISTRY") $(q "$TMP") $(q "$output") && mkdir $(q "$TMP")" \
        -n "native ($pages pages)" "$(q "$BENCH_NATIVE") run $(q "$source")" \
        --prepare "rm -f $(q "$output")" \
        -n "Wine ($pages pages)" "scripts/wine-run $(q "$BENCH_EXE") run $(q "$windows_source")"
    done' >&2
  for pages in "${wine_sizes[@]}"; do
    # The last timed run was Wine's: its output against jq's.
    verify "$pages"
    jq -r --arg pages "$pages" '[$pages, .results[0].min, .results[0].median,
      .results[1].min, .results[1].median] | @tsv' \
      "$out/hyperfine-wine-$pages.json" >>"$out/wine.tsv"
  done
  report_args+=(--wine "$out/wine.tsv")
fi

step "Chart"
gnuplot -e "data='$results'; output='$out/performance.png'" bench/chart.gp

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit with uncommitted changes"
fi
report_args+=(--commit "$commit" --quick "$quick")
if $update_docs; then
  cp "$out/performance.png" docs/performance.png
  report_args+=(--update docs/performance.md)
fi
step "Results (also in $out)"
bench/report.py "${report_args[@]}"
