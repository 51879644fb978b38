#!/usr/bin/env bash
# Eight runs of limesifter.exe at once under Wine, over one TMP
# (win32_concurrent_runs.cpp). A folder of dangling links goes beside it:
# tmp<n>.xdw for every number but each eighth, so that wherever a run's
# numbers begin, its first names are taken by entries that Wine hides from
# Windows programs. A Windows program cannot make such links, so they are
# made here.
#
#   win32_concurrent_runs_test.sh BINARY_DIR WINE_RUN PROGRAM
set -u
bin=$(realpath "$1")
wine_run=$(realpath "$2")
program=$(realpath "$3")
work=$(mktemp -d "$bin/concurrent-runs.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
links=$work/links
mkdir "$links"
perl -e 'for my $n (1 .. 32767) {
           next if $n % 8 == 0;
           symlink("$ARGV[0]/nowhere/$n", "$ARGV[0]/tmp$n.xdw") or die "$!\n";
         }' "$links" || { echo "cannot make the links"; exit 1; }
planted=$(find "$links" -type l | wc -l)

LIMESIFTER_DANGLING_LINKS=$links timeout 200 "$wine_run" "$program"
status=$?

# The links are as they were, and nothing else was left among them.
if [ "$(find "$links" -type l | wc -l)" != "$planted" ] ||
   [ -n "$(find "$links" -mindepth 1 ! -type l)" ]; then
  echo "FAIL the folder of links changed:"
  find "$links" -mindepth 1 ! -type l
  status=1
fi
exit "$status"
