# The commands bench/run.sh times and what runs before each, as hyperfine
# takes them. hyperfine runs them without a shell (-N): under 5 ms it cannot
# tell a shell's start-up from the command's, and the floor takes less than
# that at 1,000 pages. So each is a program and its arguments, quoted as a
# shell would read them; the scripts that prepare a run are handed to bash
# (their time is not measured), and jq's output goes to its file through
# hyperfine's --output. Sourced; needs $repo, $out, $docs, $limesifter,
# $floor, $TMP and $LIMESIFTER_REGISTRY.

document() { echo "$docs/bench-$1.xdw"; }
plugin_output() { echo "$docs/bench-$1-抽出.xdw"; }
jq_output() { echo "$out/jq/bench-$1.xdw"; }
floor_output() { echo "$out/floor/bench-$1.xdw"; }
plan() { echo "$out/plan-$1.txt"; }
q() { printf '%q' "$1"; }

# A shell script as one command without a shell: bash and the script.
in_bash() { echo "bash -c $(q "$1")"; }

# What runs before each run of the command: a fresh registry, an empty
# temporary folder, no output from an earlier run. As scripts, for bash.
plugin_prepare() {
  echo "rm -rf $(q "$LIMESIFTER_REGISTRY") $(q "$TMP") $(q "$(plugin_output "$1")")" \
    "&& mkdir $(q "$TMP")"
}
floor_prepare() {
  echo "rm -rf $(q "$TMP") $(q "$(floor_output "$1")") && mkdir $(q "$TMP")"
}
jq_prepare() { echo "rm -f $(q "$(jq_output "$1")")"; }

# The timed commands, each a program and its arguments.
plugin_command() { echo "$(q "$limesifter") run $(q "$(document "$1")")"; }
floor_command() {
  echo "$(q "$floor") $(q "$(plan "$1")") $(q "$(document "$1")")" \
    "$(q "$(floor_output "$1")") $(q "$TMP/bench_floor.tmp")"
}
# Writes the selection to standard output: hyperfine's --output FILE, or a
# redirection, puts it into jq_output.
jq_command() {
  echo "jq --indent 2 -f $(q "$repo/bench/select-marked.jq") $(q "$(document "$1")")"
}
