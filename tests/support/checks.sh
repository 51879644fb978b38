# The scripted tests' checks, for a script to source:
#   . "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# check NAME CONDITION... runs CONDITION, prints "ok   NAME" or "FAIL NAME"
# and counts it in $passed or $failed.
passed=0
failed=0
check() {
  local name=$1; shift
  if "$@"; then echo "ok   $name"; passed=$((passed + 1))
  else echo "FAIL $name"; failed=$((failed + 1)); fi
}
