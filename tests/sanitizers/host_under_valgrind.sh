#!/usr/bin/env bash
# The host's end-to-end scenarios under valgrind's memcheck: every run of
# limesifter (and so of LimeSifter.so and xdwapi.so) must end as it should
# and without a memory error or a definite leak. A scratch registry, a
# scratch folder; nothing of the user's is touched.
#
#   host_under_valgrind.sh BUILD_DIR
#
# BUILD_DIR is a native build (not a sanitizer build: valgrind and ASan do
# not go together). Third-party leaks are suppressed by valgrind.supp beside
# this script. Each run's report is kept in the scratch folder and shown
# when the run fails.
set -u
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: host_under_valgrind.sh BUILD_DIR}" && pwd)
bin=$build/limesifter
[ -x "$bin" ] || { echo "no host at $bin (build the native preset)"; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 1; }

work=$(mktemp -d)
sock=$work/tmux.sock
tm() { tmux -S "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
export LIMESIFTER_REGISTRY=$work/registry.sqlite3
export LIMESIFTER_PLUGIN=$build/LimeSifter.so
export TMP=$work/tmp
mkdir -p "$TMP"
docs=$work/docs

# Errors (not leaks) of memcheck exit with 99; definite leaks count as errors.
# Debug information is kept after dlclose, so that a leak inside the plug-in
# shows its stack.
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite --show-leak-kinds=definite
  --keep-debuginfo=yes --num-callers=30 --track-origins=yes)
if [ -f "$here/valgrind.supp" ]; then
  memcheck+=(--suppressions="$here/valgrind.supp")
fi

passed=0
failed=0
n=0
# scenario NAME EXPECTED_EXIT ARGS...: limesifter ARGS under memcheck.
scenario() {
  local name=$1 expected=$2; shift 2
  n=$((n + 1))
  local log=$work/$n-$name.log
  "${memcheck[@]}" --log-file="$log" "$bin" "$@" >"$log.out" 2>&1
  local status=$?
  report "$name" "$expected" "$status" "$log"
}
report() {  # report NAME EXPECTED STATUS LOG
  local name=$1 expected=$2 status=$3 log=$4
  if [ "$status" = "$expected" ] && ! grep -v 'Warning:' "$log" | grep -q '^==[0-9]*== [^ ]'; then
    echo "ok   $name"
    passed=$((passed + 1))
    return
  fi
  if [ "$status" = 99 ]; then
    echo "FAIL $name: memcheck found errors"
  else
    echo "FAIL $name: exit status $status, expected $expected"
  fi
  sed 's/^/    /' "$log" "$log.out" 2>/dev/null | head -80
  failed=$((failed + 1))
}

# options on a terminal (tmux) of type TERM, under memcheck; KEYS are typed
# once the dialog shows. With an unknown TERM no dialog can be made: the
# plug-in answers as always, and the host ends with 0.
options_on_terminal() {
  local name=$1 term=$2 keys=$3
  n=$((n + 1))
  local log=$work/$n-$name.log status_file=$work/$n.status
  tm new-session -d -s options -x 80 -y 24 -e LANG=C.UTF-8 \
    "env TERM='$term' LIMESIFTER_REGISTRY='$LIMESIFTER_REGISTRY' \
     LIMESIFTER_PLUGIN='$LIMESIFTER_PLUGIN' \
     ${memcheck[*]} --log-file='$log' '$bin' options 2>'$log.out'; \
     echo \$? > '$status_file'; exec sleep 120"
  local i
  for ((i = 0; i < 600; i++)); do
    [ -s "$status_file" ] && break
    if tm capture-pane -p -t options 2>/dev/null | grep -qF '目印の付箋は抜出さない'; then
      # shellcheck disable=SC2086
      tm send-keys -t options $keys
      break
    fi
    sleep 0.1
  done
  for ((i = 0; i < 600; i++)); do [ -s "$status_file" ] && break; sleep 0.1; done
  tm kill-session -t options 2>/dev/null
  report "$name" 0 "$(cat "$status_file" 2>/dev/null || echo "none (timed out)")" "$log"
}

scenario sample 0 sample "$docs"
scenario show-marked 0 show "$docs/marked.xdw"
scenario show-japanese 0 show "$docs/報告書.xdw"
scenario show-not-a-document 1 show "$docs/not-a-document.xdw"
scenario commands 0 commands
scenario commands-no-files 0 commands --files 0
scenario icon 0 icon LimeSifter --png "$work/icon.png"
scenario icon-small 0 icon LimeSifter01 --small --png "$work/icon16.png"
scenario icon-none 1 icon Other --png "$work/none.png"
# No profile yet; then every sample, each with its own outcome (two fail).
scenario run-samples 1 run "$docs/marked.xdw" "$docs/unmarked.xdw" \
  "$docs/報告書.xdw" "$docs/not-a-document.xdw" "$docs/missing.xdw"
# The outputs exist now: they are left alone, which is a failure.
scenario run-outputs-exist 1 run "$docs/marked.xdw"
# Failing document calls, each ending the work on its document midway; a
# failed close, and a colour that cannot be read (that note is no marker),
# show nothing and fail nothing.
for fault in DwExtractPage:1:0x80004005 DwExtractPage:2:0x80070070 \
  DwInsertDocument:2:0x80004005 DwSaveDocument:1:0x80070005 \
  DwGetAnnotationAttribute:3:0x8007000E DwOpenDocument:2:0x80070005 \
  DwCloseDocument:1:0x80070057; do
  rm -f "$docs/marked-抽出.xdw"
  expected=1
  case ${fault%%:*} in DwCloseDocument|DwGetAnnotationAttribute) expected=0 ;; esac
  LIMESIFTER_STANDIN_FAULTS=$fault scenario "run-fault-${fault%%:*}-${fault#*:}" \
    "$expected" run "$docs/marked.xdw"
done
scenario run-usage-error 2 run
options_on_terminal options-unknown-terminal unknown ""
options_on_terminal options-tick-and-ok xterm-256color "Tab Space Enter"
rm -f "$docs/marked-抽出.xdw"
scenario run-omitting-markers 0 run "$docs/marked.xdw"
scenario options-without-terminal 1 options </dev/null
scenario options-show 0 options --show
scenario options-set 0 options --set off
scenario help-help 0 help --help
clone=$("$bin" clone 2>/dev/null)
scenario clone 0 clone
scenario run-clone 0 run --command "$clone" "$docs/unmarked.xdw"
scenario release 0 release "$clone"
scenario release-unknown 0 release LimeSifter09

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
