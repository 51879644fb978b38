# Shell helpers that the scripts source (bash):
#
#   script_name=NAME log=FILE; . scripts/lib/common.sh
#
# NAME begins the lines of their failures; FILE takes the output of their
# quiet steps.

# The help of the script at $1: its header comment, from the second line to
# the first `set` line.
print_help() { sed -n '2,/^set -/p' "$1" | sed '$d; s/^# \{0,1\}//'; }

# Runs a preparing step with its output in $log; when it fails, shows the
# log and fails too (which ends a script under set -e).
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "$script_name: failed: $*; its output:" >&2
    cat "$log" >&2
    return 1
  fi
}

# cmake's configure step with these arguments. A build folder left by
# another generator is configured afresh. CI sets
# LIMESIFTER_WARNINGS_AS_ERRORS=ON: a warning fails the build.
configure() {
  local warnings=-DLIMESIFTER_WARNINGS_AS_ERRORS="${LIMESIFTER_WARNINGS_AS_ERRORS:-OFF}"
  cmake "$@" "$warnings" || cmake "$@" "$warnings" --fresh
}

# CTest's lines without its "Start" lines and without the dots that pad
# every name to the longest one: a line per test, as wide as its name needs.
one_line_per_test() {
  sed -u -E -e '/^ +Start +[0-9]+: /d' \
    -e 's/^( *[0-9]+\/[0-9]+ Test +#[0-9]+: [^ ]+) \.+ */\1  /'
}
