#!/usr/bin/env bash
# The benchmark of the native product: one run of the command over large
# stand-in documents, timed against the floor (the file work the extraction
# cannot do without, bench/floor) and a jq program that does the same job.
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
#   --wine         limesifter.exe under Wine against bench_floor.exe
#   --win32-build DIR  Windows build folder (default: build/bench-win32)
#
# Installs what it needs (scripts/install-deps.sh native, bench, and win32
# with --wine) and builds, quietly: that output goes to BUILD/bench-build.log,
# shown when a step fails. Then it generates the documents, measures and
# prints the results: as plain text on a terminal, else as Markdown, which
# goes into OUT/results.md either way. Fails when the command's output and
# jq's differ.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
script_name=bench
. scripts/lib/common.sh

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
    -h|--help) print_help "$0"; exit 0 ;;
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

# Sizes, and per size the timed runs, warm-up runs and peak-memory runs;
# under Wine the rounds in which the two commands take turns, and the runs
# of each in a round.
if $quick; then
  sizes=(1000 10000)
  declare -A runs=([1000]=3 [10000]=2) warmups=([1000]=1 [10000]=1) \
    rss_runs=([1000]=2 [10000]=2)
  wine_sizes=(10000)
  declare -A wine_rounds=([10000]=1) wine_runs=([10000]=2)
else
  sizes=(1000 10000 100000)
  declare -A runs=([1000]=10 [10000]=5 [100000]=5) \
    warmups=([1000]=2 [10000]=1 [100000]=0) \
    rss_runs=([1000]=3 [10000]=3 [100000]=3)
  wine_sizes=(10000 100000)
  declare -A wine_rounds=([10000]=4 [100000]=4) wine_runs=([10000]=2 [100000]=2)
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

step "Tools and the native build in $build (output in $log)"
quietly scripts/install-deps.sh native
quietly scripts/install-deps.sh bench
if $wine; then quietly scripts/install-deps.sh win32; fi
quietly configure --preset native -B "$build"
quietly cmake --build "$build" --target limesifter LimeSifter xdwapi bench_floor
limesifter=$build/limesifter
floor=$build/bench_floor

rm -rf "$out"
mkdir -p "$out/docs" "$out/jq" "$out/floor" "$out/tmp"
touch "$out/.bench-run"
docs=$out/docs
export LIMESIFTER_REGISTRY=$out/registry.sqlite3
export TMP=$out/tmp
unset LIMESIFTER_PLUGIN LIMESIFTER_STANDIN_TRACE LIMESIFTER_STANDIN_FAULTS

# shellcheck source=bench/commands.sh
source bench/commands.sh

# The floor's plan: the sizes one traced run of the command read and wrote.
make_plan() {
  local pages=$1
  bash -c "$(plugin_prepare "$pages")"
  strace -f -y -e trace=openat,read,write -o "$out/strace-$pages.txt" \
    "$limesifter" run "$(document "$pages")" 2>/dev/null ||
    die "$pages pages: the traced run failed"
  bench/file_work.py "$out/strace-$pages.txt" "$(document "$pages")" "$TMP" \
    "$(plugin_output "$pages")" >"$(plan "$pages")"
  echo "$pages pages: the floor reads $(awk '$1 == "source" { print $2 }' "$(plan "$pages")")" \
    "bytes, writes, reads and deletes $(grep -c '^temporary' "$(plan "$pages")")" \
    "temporary files and writes $(awk '$1 == "output" { print $2 }' "$(plan "$pages")")" \
    "bytes" >&2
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

# The floor did its work: an output of the planned size, its temporary file
# (the path it was given) gone.
verify_floor() {
  local pages=$1 temporary=$2 size
  size=$(awk '$1 == "output" { print $2 }' "$(plan "$pages")")
  [ "$(stat -c %s "$(floor_output "$pages")" 2>/dev/null)" = "$size" ] ||
    die "$pages pages: the floor's output $(floor_output "$pages") is not $size bytes"
  [ ! -e "$temporary" ] || die "$pages pages: the floor left $temporary"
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

# hyperfine's own exports for each size; report.py reads them.
export_options() {
  echo --export-json "$out/$1.json" --export-markdown "$out/$1.md"
}

printf 'pages\tbytes\tls_rss_kib\tjq_rss_kib\n' >"$out/memory.tsv"
for pages in "${sizes[@]}"; do
  step "$pages pages"
  bench/generate.py --pages "$pages" --out "$(document "$pages")"
  make_plan "$pages"
  # Without a shell (bench/commands.sh); every command's standard output
  # goes to jq's file, and jq, the last, leaves its own there. The others
  # write nothing to it.
  # shellcheck disable=SC2046  # the export options are words of their own
  hyperfine -N --style basic --time-unit millisecond \
    --runs "${runs[$pages]}" --warmup "${warmups[$pages]}" \
    $(export_options "native-$pages") --output "$(jq_output "$pages")" \
    --prepare "$(in_bash "$(plugin_prepare "$pages")")" -n "limesifter run" "$(plugin_command "$pages")" \
    --prepare "$(in_bash "$(floor_prepare "$pages")")" -n "floor" "$(floor_command "$pages")" \
    --prepare "$(in_bash "$(jq_prepare "$pages")")" -n "jq" "$(jq_command "$pages")" >&2
  verify "$pages"
  verify_floor "$pages" "$TMP/bench_floor.tmp"
  ls_rss=$(peak_rss "${rss_runs[$pages]}" "$(plugin_prepare "$pages")" "$(plugin_command "$pages")")
  jq_rss=$(peak_rss "${rss_runs[$pages]}" "$(jq_prepare "$pages")" \
    "$(jq_command "$pages") > $(q "$(jq_output "$pages")")")
  printf '%s\t%s\t%s\t%s\n' "$pages" "$(stat -c %s "$(document "$pages")")" \
    "$ls_rss" "$jq_rss" >>"$out/memory.tsv"
done

report_args=(--run "$out" --sizes "${sizes[*]}")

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
  step "Windows build in $win32_build (output in $log)"
  quietly configure --preset win32 -B "$win32_build"
  quietly cmake --build "$win32_build" --target limesifter LimeSifter xdwapi bench_floor
  for pages in "${wine_sizes[@]}"; do
    [ -f "$(document "$pages")" ] ||
      bench/generate.py --pages "$pages" --out "$(document "$pages")"
    [ -f "$(plan "$pages")" ] || make_plan "$pages"
  done
  step "Wine: limesifter.exe against bench_floor.exe"
  wine_args=()
  for pages in "${wine_sizes[@]}"; do
    wine_args+=("$pages" "${wine_rounds[$pages]}" "${wine_runs[$pages]}")
  done
  # Inside one display and one wineserver, as scripts/test-win32.sh runs
  # the tests.
  LIMESIFTER_WINE_DIR=$win32_build/wine LIMESIFTER_HOST_NONINTERACTIVE=1 \
    xvfb-run -a -s "-screen 0 1024x768x24" \
    bench/wine_times.sh "$out" "$win32_build" "${wine_args[@]}" >&2
  for pages in "${wine_sizes[@]}"; do
    # The last timed run of the command was Wine's: its output against jq's.
    verify "$pages"
    verify_floor "$pages" "$(cat "$out/wine-tmp.txt")/bench_floor.tmp"
  done
  report_args+=(--wine-sizes "${wine_sizes[*]}")
fi

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit with uncommitted changes"
fi
report_args+=(--commit "$commit" --quick "$quick" --chart-data "$out/chart.tsv"
  --markdown "$out/results.md")
# A terminal gets the results as plain text; the Markdown is in the file.
if [ -t 1 ]; then report_args+=(--plain); fi
if $update_docs; then
  report_args+=(--update docs/performance.md)
fi
step "Results (also in $out)"
bench/report.py "${report_args[@]}"
gnuplot -e "data='$out/chart.tsv'; output='$out/performance.png'" bench/chart.gp
if $update_docs; then cp "$out/performance.png" docs/performance.png; fi
