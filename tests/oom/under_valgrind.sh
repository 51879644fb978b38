#!/usr/bin/env bash
# The out-of-memory test under memcheck: whichever allocation fails, the
# exports must free what they had and touch nothing freed. The test's own
# operator new stays in place (nouserintercepts); memcheck watches the C
# library's malloc beneath it.
#
#   tests/oom/under_valgrind.sh BUILD_DIR
set -euo pipefail
program=${1:?usage: $0 BUILD_DIR}/tests/oom/limesifter_out_of_memory_tests
[ -x "$program" ] || { echo "under_valgrind: no $program" >&2; exit 1; }
echo "memcheck: $(basename "$program")"
valgrind --quiet --soname-synonyms=somalloc=nouserintercepts \
  --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --error-exitcode=99 "$program" --gtest_brief=1
