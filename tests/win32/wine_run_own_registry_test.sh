#!/usr/bin/env bash
# scripts/wine-run --own-registry, which the Windows tests whose processes
# share a profile rely on: two runs at the same time each write into
# HKEY_CURRENT_USER what neither the other nor the build's prefix sees, both
# start from the registry the prefix was made with (not from what was
# written into it since), and the build's prefix does not see theirs.
#
#   wine_run_own_registry_test.sh WINE_RUN SCRATCH_FOLDER
set -u
wine_run=$1 scratch=$2
key='HKCU\Software\LimeSifterOwnRegistryTest'
# Written when the prefix was made (scripts/wine-run).
made_with='HKCU\Software\Wine\X11 Driver'

. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
reg() { timeout 60 "$wine_run" --with-env wine reg "$@" </dev/null >/dev/null 2>&1; }
has() { reg query "$1" /v "$2"; }
lacks() { ! has "$@"; }

rm -rf "$scratch"
mkdir -p "$scratch"

# In the build's prefix, before the runs.
reg delete "$key" /f
reg add "$key" /v prefix /t REG_SZ /d prefix /f ||
  { echo "FAIL cannot write into the prefix's registry"; exit 1; }

# One run: writes its value, says so, waits for the other's, then reports
# what it sees into $scratch/NAME.seen.
run() {
  local name=$1 other=$2
  LIMESIFTER_TEST_SCRATCH=$scratch timeout 120 "$wine_run" --own-registry \
    bash -c '
      scratch=$LIMESIFTER_TEST_SCRATCH name=$1 other=$2 key=$3 made_with=$4
      reg() { "$0" --with-env wine reg "$@" </dev/null >/dev/null 2>&1; }
      seen=$scratch/$name.seen
      : >"$seen"
      reg add "$key" /v "$name" /t REG_SZ /d "$name" /f && echo wrote >>"$seen"
      touch "$scratch/$name.written"
      for _ in $(seq 300); do
        [ -e "$scratch/$other.written" ] && break
        sleep 0.1
      done
      reg query "$key" /v "$name" && echo own >>"$seen"
      reg query "$key" /v "$other" && echo other >>"$seen"
      reg query "$key" /v prefix && echo prefix >>"$seen"
      reg query "$made_with" /v Managed && echo made-with >>"$seen"
      [ "$LIMESIFTER_WINE_DIR" != "$5" ] && echo own-folder >>"$seen"
    ' "$wine_run" "$name" "$other" "$key" "$made_with" \
    "${LIMESIFTER_WINE_DIR-}"
}
run first second &
first=$!
run second first &
second=$!
wait "$first"
check first-run-ends test $? = 0
wait "$second"
check second-run-ends test $? = 0

expected="wrote
own
made-with
own-folder"
for name in first second; do
  check "$name-sees-its-own-registry-alone" \
    test "$(cat "$scratch/$name.seen" 2>/dev/null)" = "$expected"
done
check prefix-keeps-its-value has "$key" prefix
check prefix-sees-no-run lacks "$key" first
check prefix-sees-no-other-run lacks "$key" second
reg delete "$key" /f

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
