#!/usr/bin/env bash
# The commands bench/run.sh hands hyperfine, run as hyperfine -N runs them:
# split into words as a shell would quote them, and started without a shell.
# Each preparation does its work, and each timed command is a program with
# its arguments, none of them a shell's operator.
#
#   commands_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR BUILD_DIR}
build_dir=${2:?usage: $0 SOURCE_DIR BUILD_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# As hyperfine -N: POSIX quoting, no expansion, no operators.
without_shell() {
  python3 -c 'import shlex, subprocess, sys
words = shlex.split(sys.argv[1])
bad = [w for w in words if w in ("&&", "||", ";", "|", ">", "<", ">>", "&")]
sys.exit(f"a shell operator among the words: {bad}" if bad else subprocess.call(words))' "$1"
}

# The variables bench/run.sh sets, in a folder with a blank in its name.
repo=$source_dir
out="$scratch/bench out"
docs=$out/docs
limesifter=$build_dir/limesifter
floor=$build_dir/bench_floor
TMP=$out/tmp
LIMESIFTER_REGISTRY=$out/registry.sqlite3
export TMP LIMESIFTER_REGISTRY
unset LIMESIFTER_PLUGIN LIMESIFTER_STANDIN_TRACE LIMESIFTER_STANDIN_FAULTS
# shellcheck source=../../bench/commands.sh
source "$source_dir/bench/commands.sh"
mkdir -p "$docs" "$out/jq" "$out/floor" "$TMP"
"$limesifter" sample "$docs" >/dev/null
cp "$docs/marked.xdw" "$(document 9)"

# The command's preparation: a stale output, registry and temporary file go.
touch "$(plugin_output 9)" "$LIMESIFTER_REGISTRY" "$TMP/stale"
check "plugin: prepared" without_shell "$(in_bash "$(plugin_prepare 9)")"
check "plugin: output, registry, TMP's content gone" bash -c \
  '[ ! -e "$1" ] && [ ! -e "$2" ] && [ -d "$3" ] && [ -z "$(ls -A "$3")" ]' _ \
  "$(plugin_output 9)" "$LIMESIFTER_REGISTRY" "$TMP"
check "plugin: runs" without_shell "$(plugin_command 9)"
check "plugin: wrote its output" test -s "$(plugin_output 9)"

touch "$(floor_output 9)"
check "floor: prepared" without_shell "$(in_bash "$(floor_prepare 9)")"
check "floor: output gone" test ! -e "$(floor_output 9)"
# The floor's plan comes from a traced run; without one it refuses, after
# reading its arguments as given.
without_shell "$(floor_command 9)" 2>"$scratch/floor.err" || true
check "floor: its own arguments" grep -qF "bench_floor: $(plan 9) is no plan" "$scratch/floor.err"

touch "$(jq_output 9)"
check "jq: prepared" without_shell "$(in_bash "$(jq_prepare 9)")"
check "jq: output gone" test ! -e "$(jq_output 9)"
# A jq of our own: what it was asked, on standard output.
mkdir "$scratch/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@"\n' >"$scratch/bin/jq"
chmod +x "$scratch/bin/jq"
PATH=$scratch/bin:$PATH without_shell "$(jq_command 9)" >"$scratch/jq.args"
check "jq: the filter and the document, as words" diff \
  <(printf '%s\n' --indent 2 -f "$source_dir/bench/select-marked.jq" "$(document 9)") \
  "$scratch/jq.args"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
