#!/usr/bin/env bash
# Every script of scripts/ and bench/run.sh prints its own usage with --help
# and exits 0, and those without other arguments refuse one with exit 2:
# nothing is installed, built or run. Each runs from a copy of its own (with
# the helpers the scripts source) in a folder that holds nothing else, where
# work it should not start fails at once.
#
#   scripts_help_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts/lib" "$work/bench"
scripts=()
for script in "$source_dir"/scripts/* "$source_dir/bench/run.sh"; do
  [ -f "$script" ] || continue
  script=${script#"$source_dir/"}
  scripts+=("$script")
  cp "$source_dir/$script" "$work/$script"
done
cp "$source_dir"/scripts/lib/*.sh "$work/scripts/lib/"
touch "$work/copied"

. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# run SCRIPT ARGS...: its exit status in $work/status, its output beside.
run() {
  timeout 20 bash "$work/$1" "${@:2}" </dev/null >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
}
status_is() { [ "$(cat "$work/status")" = "$1" ]; }
out_names() { grep -qF -- "$1" "$work/out"; }
err_empty() { [ ! -s "$work/err" ]; }
err_says() { grep -qF -- "$1" "$work/err"; }

check "the scripts found" [ ${#scripts[@]} -ge 10 ]
for script in "${scripts[@]}"; do
  for option in --help -h; do
    run "$script" "$option"
    check "$script $option exits 0" status_is 0
    check "$script $option names its usage" out_names "$(basename "$script") "
    check "$script $option says nothing else" err_empty
  done
done
for script in scripts/demo.sh scripts/test.sh scripts/test-in-chroot.sh; do
  run "$script" --bogus
  check "$script --bogus exits 2" status_is 2
  check "$script --bogus gives the usage" err_says "usage: $script"
done
# The chroot's script needs its SUITE.
run scripts/test-in-chroot.sh
check "scripts/test-in-chroot.sh without SUITE exits 2" status_is 2
check "scripts/test-in-chroot.sh without SUITE gives the usage" \
  err_says "usage: scripts/test-in-chroot.sh"
# Nothing was made beside the copies.
check "nothing made" [ "$(cd "$work" && find . -newer "$work/copied" \
  ! -name out ! -name err ! -name status ! -name . | wc -l)" = 0 ]

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
