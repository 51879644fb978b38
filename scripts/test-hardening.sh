#!/usr/bin/env bash
# The native build under the sanitizers, valgrind and the fuzzers:
#
#   asan      the whole native test suite built with AddressSanitizer and
#             UndefinedBehaviorSanitizer (preset asan)
#   valgrind  the host's end-to-end scenarios under memcheck, over the native
#             build (tests/sanitizers/host_under_valgrind.sh)
#   fuzz      every libFuzzer target for a while (preset fuzz; tests/fuzz/run.sh)
#
#   scripts/test-hardening.sh [asan] [valgrind] [fuzz] [--long SECONDS]
#                             [--build-prefix PREFIX]
#
# No mode: all three, the fuzzers 30 s a target (LIMESIFTER_FUZZ_SECONDS
# changes that; --long SECONDS too). The folders are those of the presets
# (build/asan, build/native, build/fuzz), or PREFIXasan, PREFIXnative and
# PREFIXfuzz with --build-prefix. Each mode runs even when an earlier one
# failed; the script fails when any did. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

modes=()
seconds=${LIMESIFTER_FUZZ_SECONDS:-30}
prefix=
while [ $# -gt 0 ]; do
  case "$1" in
    asan|valgrind|fuzz) modes+=("$1") ;;
    --long) seconds=${2:?--long needs SECONDS}; shift ;;
    --build-prefix) prefix=${2:?--build-prefix needs PREFIX}; shift ;;
    *) echo "usage: $0 [asan] [valgrind] [fuzz] [--long SECONDS] [--build-prefix PREFIX]" >&2
       exit 2 ;;
  esac
  shift
done
[ ${#modes[@]} -gt 0 ] || modes=(asan valgrind fuzz)

scripts/install-deps.sh hardening

jobs=$(nproc)
build_dir() { if [ -n "$prefix" ]; then echo "$prefix$1"; else echo "build/$1"; fi; }

# Each mode's steps are chained: a mode runs as the condition of an `if`,
# where `set -e` does not stop it.
run_asan() {
  local dir
  dir=$(build_dir asan)
  cmake --preset asan -B "$dir" &&
    cmake --build "$dir" --parallel "$jobs" &&
    ctest --preset asan --test-dir "$dir" --parallel "$jobs"
}
run_valgrind() {
  local dir
  dir=$(build_dir native)
  cmake --preset native -B "$dir" &&
    cmake --build "$dir" --parallel "$jobs" &&
    tests/sanitizers/host_under_valgrind.sh "$dir"
}
run_fuzz() {
  local dir
  dir=$(build_dir fuzz)
  cmake --preset fuzz -B "$dir" &&
    cmake --build "$dir" --parallel "$jobs" --target limesifter_fuzzers &&
    tests/fuzz/run.sh "$dir" "$seconds"
}

failed=()
for mode in "${modes[@]}"; do
  echo "== hardening: $mode"
  start=$SECONDS
  if "run_$mode"; then
    echo "== hardening: $mode passed ($((SECONDS - start)) s)"
  else
    echo "== hardening: $mode FAILED ($((SECONDS - start)) s)"
    failed+=("$mode")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "hardening: failed: ${failed[*]}"
  exit 1
fi
echo "hardening: ${modes[*]} passed"
