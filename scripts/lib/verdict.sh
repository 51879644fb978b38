# The verdict of scripts/test.sh on a suite, from CTest's output and log
# (bash; scripts/test.sh sources it):
#
#   counts OUTPUT               "N of M passed, K skipped[, F failed]"
#   skip_reasons OUTPUT LOG SUITE
#                               "test: skipped (SUITE): NAME: REASON", a line
#                               for each skipped test

# The names of the tests that CTest's summary in a suite's output lists as
# skipped.
skipped_tests() {
  sed -n -E 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$1"
}

# "N of M passed, K skipped[, F failed]" from CTest's summary in a suite's
# output, else why not.
counts() {
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$summary" ]; then
    echo "did not run to its end"
    return
  fi
  local failed total skipped
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  skipped=$(skipped_tests "$1" | wc -l)
  local line="$((total - failed - skipped)) of $total passed, $skipped skipped"
  [ "$failed" -eq 0 ] || line+=", $failed failed"
  echo "$line"
}

# A line for each skipped test of a suite ($1 its output, $2 CTest's log of
# the run, $3 its name) with the reason the test gave: the line after
# GoogleTest's "Skipped", else the last line the test wrote.
skip_reasons() {
  local name
  skipped_tests "$1" | while IFS= read -r name; do
    reason=$(awk -v test="$name" '
      $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == test); next }
      !inside { next }
      /^<end of output>$/ { inside = 0; next }
      after_skip { print; exit }
      /: Skipped$/ { after_skip = 1; next }
      NF { last = $0 }
      END { if (!after_skip && last != "") print last }
    ' "$2")
    echo "test: skipped ($3): $name: ${reason:-no reason given}"
  done
}
