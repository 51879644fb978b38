#!/usr/bin/env bash
# The native build under the sanitizers, valgrind and the fuzzers:
#
#   asan      the whole native test suite built with AddressSanitizer and
#             UndefinedBehaviorSanitizer (preset asan)
#   valgrind  the host's end-to-end scenarios under memcheck, over the native
#             build (tests/sanitizers/host_under_valgrind.sh), and the
#             out-of-memory test, every failed allocation's path
#             (tests/oom/under_valgrind.sh)
#   fuzz      every libFuzzer target for a while (preset fuzz; tests/fuzz/run.sh)
#
#   scripts/test-hardening.sh [asan] [valgrind] [fuzz] [--long SECONDS]
#                             [--build-prefix PREFIX] [-h | --help]
#
# No mode: all three, the fuzzers 30 s a target (LIMESIFTER_FUZZ_SECONDS
# changes that; --long SECONDS too). The folders are those of the presets
# (build/asan, build/native, build/fuzz), or PREFIXasan, PREFIXnative and
# PREFIXfuzz with --build-prefix. Each mode runs even when an earlier one
# failed; the script fails when any did. Installs what is missing first.
# Builds and tests run on all CPUs, or CMAKE_BUILD_PARALLEL_LEVEL of them.
# Installing, configuring and building are quiet: their output goes to
# build/hardening-build.log, shown when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
script_name=hardening log=build/hardening-build.log
. scripts/lib/common.sh

modes=()
seconds=${LIMESIFTER_FUZZ_SECONDS:-30}
prefix=
while [ $# -gt 0 ]; do
  case "$1" in
    asan|valgrind|fuzz) modes+=("$1") ;;
    --long) seconds=${2:?--long needs SECONDS}; shift ;;
    --build-prefix) prefix=${2:?--build-prefix needs PREFIX}; shift ;;
    -h|--help) print_help "$0"; exit 0 ;;
    *) echo "usage: $0 [asan] [valgrind] [fuzz] [--long SECONDS] [--build-prefix PREFIX] [-h | --help]" >&2
       exit 2 ;;
  esac
  shift
done
[ ${#modes[@]} -gt 0 ] || modes=(asan valgrind fuzz)

mkdir -p build
: >"$log"

echo "hardening: packages (output in $log)"
quietly scripts/install-deps.sh hardening || exit 1

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
build_dir() { if [ -n "$prefix" ]; then echo "$prefix$1"; else echo "build/$1"; fi; }

# Each mode's steps are chained: a mode runs as the condition of an `if`,
# where `set -e` does not stop it.
run_asan() {
  local dir
  dir=$(build_dir asan)
  quietly configure --preset asan -B "$dir" &&
    quietly cmake --build "$dir" --parallel "$jobs" &&
    ctest --test-dir "$dir" --output-on-failure --timeout 600 \
      --parallel "$jobs" | one_line_per_test
}
run_valgrind() {
  local dir
  dir=$(build_dir native)
  quietly configure --preset native -B "$dir" &&
    quietly cmake --build "$dir" --parallel "$jobs" &&
    tests/sanitizers/host_under_valgrind.sh "$dir" &&
    tests/oom/under_valgrind.sh "$dir"
}
run_fuzz() {
  local dir
  dir=$(build_dir fuzz)
  quietly configure --preset fuzz -B "$dir" &&
    quietly cmake --build "$dir" --parallel "$jobs" --target limesifter_fuzzers &&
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
