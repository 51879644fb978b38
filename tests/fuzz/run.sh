#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time, several at once,
# each from its committed corpus (tests/fuzz/corpus/<target>) and dictionary.
# Fails when any target finds anything: a failed property, a sanitizer's
# report, a leak, an input that runs longer than the timeout or a process
# that grows beyond the memory limit.
#
#   tests/fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 30. New inputs gather in
# BUILD_DIR/fuzz-corpus/<target> (kept between runs), findings in
# BUILD_DIR/fuzz-findings/<target>/, each run's output in
# BUILD_DIR/fuzz-logs/<target>.log. At the end a line per target: runs,
# seconds, coverage (edges and features), corpus size.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]}
build=$(cd "$build" && pwd)
seconds=${2:-30}
shift $(( $# >= 2 ? 2 : 1 ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(standin_document standin_index path_split fault_list sqlite_registry
    dialog_keys)
fi

# Longest input per target: documents need room for nesting and members.
max_len() {
  case "$1" in
    standin_document|standin_index) echo 16384 ;;
    sqlite_registry) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

# Seeds and dictionary: the library's index reads the same documents.
seeds_of() {
  case "$1" in
    standin_index) echo standin_document ;;
    *) echo "$1" ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
  local target=$1
  local binary="$build/tests/fuzz/fuzz_$target"
  local corpus="$build/fuzz-corpus/$target"
  local findings="$build/fuzz-findings/$target"
  local log="$build/fuzz-logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
    -max_len="$(max_len "$target")" -print_final_stats=1
    -artifact_prefix="$findings/")
  local seeds
  seeds=$(seeds_of "$target")
  [ -f "$here/$seeds.dict" ] && options+=(-dict="$here/$seeds.dict")
  if [ ! -x "$binary" ]; then
    echo "fuzz: $binary is missing (build the fuzz preset)" >"$log"
    return 1
  fi
  "$binary" "${options[@]}" "$corpus" "$here/corpus/$seeds" >"$log" 2>&1
}

# One line from the end of a target's output.
summary() {
  local target=$1 log="$build/fuzz-logs/$1.log"
  local runs secs cov ft corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  corpus=$( (grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" || true) | tail -1 |
    cut -d' ' -f2)
  printf '%-18s runs %-10s seconds %-5s edges %-6s features %-7s corpus %s\n' \
    "$target" "${runs:-?}" "${secs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}"
}

jobs=$(nproc)
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
declare -A target_of=() status=()
active=0
# Waits for one target to end and notes how it ended.
collect() {
  local pid rc=0
  wait -n -p pid || rc=$?
  status[${target_of[$pid]}]=$([ "$rc" -eq 0 ] && echo ok || echo FAILED)
  active=$((active - 1))
}
for target in "${targets[@]}"; do
  [ "$active" -lt "$jobs" ] || collect
  run_target "$target" &
  target_of[$!]=$target
  active=$((active + 1))
done
while [ "$active" -gt 0 ]; do collect; done

failed=()
for target in "${targets[@]}"; do
  log="$build/fuzz-logs/$target.log"
  # A report that did not end the process still counts.
  if grep -qE '^==[0-9]+==ERROR|runtime error:|property failed' "$log"; then
    status[$target]=FAILED
  fi
  printf '%-6s ' "${status[$target]}"
  summary "$target"
  [ "${status[$target]}" = ok ] || failed+=("$target")
done
for target in "${failed[@]}"; do
  echo "---- $target ($build/fuzz-logs/$target.log):"
  grep -E -A30 '^==[0-9]+==|property failed|ERROR: libFuzzer|Test unit written' \
    "$build/fuzz-logs/$target.log" | head -60 ||
    tail -20 "$build/fuzz-logs/$target.log"
  ls "$build/fuzz-findings/$target"/ 2>/dev/null | sed 's/^/  finding: /'
done
[ ${#failed[@]} -eq 0 ]
