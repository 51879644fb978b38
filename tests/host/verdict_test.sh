#!/usr/bin/env bash
# scripts/test.sh's verdict on a suite (scripts/lib/verdict.sh) over CTest's
# output and log of a made-up run: skipped tests are counted apart from the
# passed ones, failed ones too, and each skipped test is named with the
# reason it gave (GoogleTest's line after "Skipped", a script's last line).
#
#   verdict_test.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
. "$source_dir/scripts/lib/verdict.sh"

# Five tests: two passed, a GoogleTest that skipped, a script that skipped
# with status 77, one failed.
cat >"$scratch/out" <<'OUT'
1/5 Test #1: Fine.One  Passed    0.01 sec
2/5 Test #2: Fine.Two  Passed    0.01 sec
3/5 Test #3: Contract.NeedsARight<0>  ***Skipped   0.00 sec
4/5 Test #4: ScriptNeedsNode  ***Skipped   0.00 sec
5/5 Test #5: Broken.One  ***Failed    0.01 sec

80% tests passed, 1 tests failed out of 5

The following tests did not run:
	  3 - Contract.NeedsARight<0> (Skipped)
	  4 - ScriptNeedsNode (Skipped)

The following tests FAILED:
	  5 - Broken.One (Failed)
OUT
cat >"$scratch/log" <<'LOG'
3/5 Testing: Contract.NeedsARight<0>
3/5 Test: Contract.NeedsARight<0>
Output:
----------------------------------------------------------
[ RUN      ] Contract/0.NeedsARight
./tests/contract/a.h:304: Skipped
this environment cannot take the right to write
[  SKIPPED ] Contract/0.NeedsARight (0 ms)
<end of output>
4/5 Testing: ScriptNeedsNode
4/5 Test: ScriptNeedsNode
Output:
----------------------------------------------------------
checking the text
skipped: no node on PATH

<end of output>
5/5 Testing: Broken.One
5/5 Test: Broken.One
Output:
----------------------------------------------------------
./tests/b.cpp:3: Failure
<end of output>
LOG

check "skipped and failed counted apart" \
  [ "$(counts "$scratch/out")" = "2 of 5 passed, 2 skipped, 1 failed" ]
skip_reasons "$scratch/out" "$scratch/log" native >"$scratch/reasons"
check "a GoogleTest skip with its reason" grep -qxF \
  "test: skipped (native): Contract.NeedsARight<0>: this environment cannot take the right to write" \
  "$scratch/reasons"
check "a script's skip with its last line" grep -qxF \
  "test: skipped (native): ScriptNeedsNode: skipped: no node on PATH" "$scratch/reasons"
check "a line for each skipped test, none for others" [ "$(wc -l <"$scratch/reasons")" = 2 ]

# A run without failures or skips, and one that did not end.
sed -E -e '/Skipped|Failed|did not run|FAILED/d' \
  -e 's/^80% tests passed, 1 tests failed out of 5/100% tests passed, 0 tests failed out of 2/' \
  "$scratch/out" >"$scratch/clean"
check "a clean run" [ "$(counts "$scratch/clean")" = "2 of 2 passed, 0 skipped" ]
head -3 "$scratch/out" >"$scratch/cut"
check "a run cut short" [ "$(counts "$scratch/cut")" = "did not run to its end" ]

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
