#!/usr/bin/env bash
# bench/report.py over the results of a made-up run: with --plain the text
# has the tables in columns and no Markdown marks, and the Markdown goes into
# the file --markdown names.
#
#   report_test.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

run=$scratch/run
mkdir "$run"
for pages in 1000 10000; do
  scale=$((pages / 1000))
  cat >"$run/native-$pages.json" <<JSON
{"results": [
  {"command": "limesifter run", "times": [0.00$((4 * scale)), 0.00$((5 * scale))]},
  {"command": "floor", "times": [0.00$((2 * scale)), 0.00$((3 * scale))]},
  {"command": "jq", "times": [0.0$((2 * scale)), 0.0$((3 * scale))]}]}
JSON
  cat >"$run/native-$pages.md" <<MD
| Command | Mean [ms] | Min [ms] | Max [ms] | Relative |
|:---|---:|---:|---:|---:|
| \`limesifter run\` | $((45 * scale)) ± 1 | $((4 * scale)) | $((5 * scale)) | 2.00 ± 0.10 |
| \`floor\` | $((25 * scale)) ± 1 | $((2 * scale)) | $((3 * scale)) | 1.00 |
| \`jq\` | $((250 * scale)) ± 2 | $((20 * scale)) | $((30 * scale)) | 10.00 ± 0.50 |
MD
done
printf 'pages\tbytes\tls_rss_kib\tjq_rss_kib\n1000\t390000\t4000\t6000\n10000\t3900000\t9000\t30000\n' \
  >"$run/memory.tsv"

"$source_dir/bench/report.py" --run "$run" --sizes "1000 10000" --quick true \
  --plain --markdown "$scratch/results.md" >"$scratch/plain.txt"

plain=$scratch/plain.txt
check "no table bars" bash -c "! grep -q '|' '$plain'"
check "no emphasis or code marks" bash -c "! grep -qE '\\*\\*|\`|^#' '$plain'"
check "no result markers" bash -c "! grep -q '<!--' '$plain'"
# In characters, not bytes: "×" and "–" take one column each.
check "no line a terminal would wrap" python3 -c '
import sys
sys.exit(any(len(line.rstrip("\n")) > 79 for line in open(sys.argv[1], encoding="utf-8")))' "$plain"
# A table's columns stand one under the other: its rows end in one column.
check "ratios in columns" python3 -c '
import re, sys
rows = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")
        if re.match(r"^ *[0-9,]+ +[0-9.]+ +[0-9.]+ × ", line)]
sys.exit(len(rows) != 2 or len({len(row) for row in rows}) != 1)' "$plain"
check "hyperfine's tables in columns" bash -c "grep -qE '^limesifter run +45 ± 1 +4 +5 +2.00 ± 0.10$' '$plain'"
check "the chart named" grep -q '^The chart: performance.png' "$plain"
check "the heading underlined" bash -c "grep -A1 '^Peak memory$' '$plain' | grep -qx -- '-----------'"
md=$scratch/results.md
check "Markdown in the file" grep -q '^|---:|' "$md"
check "the file has the markers" grep -q '^<!-- results:' "$md"
check "the file has hyperfine's tables" grep -qF '| `jq` |' "$md"


# The goals are the module's: without a profile they are not measured; with
# one, its share of the instructions against 1 % and each run's calls
# against the extraction steps. Time against the floor is information.
check "no goal on the floor" bash -c "! grep -qE 'floor.*(met|≤)' '$plain'"
check "the floor as information" grep -q 'limesifter against the floor (10,000 pages): 2.00 ×' "$plain"
check "the goals not measured without a profile" \
  bash -c "[ \$(grep -c 'not measured (no --profile)' '$plain') = 2 ]"
profiled() {  # SHARE CALLS_OFF CALLS_ON: the plain report of a profiled run
  printf '  1,000,000  %s %%  /x/LimeSifter.so\n' "$1" >"$scratch/objects.txt"
  printf 'option off: %s\noption on: %s\n' "$2" "$3" >"$scratch/calls.txt"
  "$source_dir/bench/report.py" --run "$run" --sizes "1000 10000" --quick true \
    --plain --objects "$scratch/objects.txt" --calls "$scratch/calls.txt" \
    --markdown "$scratch/profiled.md"
}
profiled 0.32 "calls: as prescribed (3 operations)" "calls: as prescribed (4 operations)" \
  >"$scratch/met.txt"
check "a small share met" grep -q "instructions ≤ 1 % of a run: 0.32 %, met" "$scratch/met.txt"
check "both runs' calls met" bash -c "[ \$(grep -c 'as prescribed, option o[nf]*: met' '$scratch/met.txt') = 2 ]"
profiled 1.50 "calls: as prescribed (3 operations)" "calls: NOT as prescribed" \
  >"$scratch/unmet.txt"
check "a large share not met" grep -q "0.32 %\|1.50 %, not met" "$scratch/unmet.txt"
check "calls that differ not met" grep -q "as prescribed, option on: not met" "$scratch/unmet.txt"
check "calls that agree still met" grep -q "as prescribed, option off: met" "$scratch/unmet.txt"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ] || { cat "$plain"; exit 1; }
