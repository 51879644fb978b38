#!/usr/bin/env bash
# The options dialog on a real terminal: tmux runs dialog_probe in a pane of
# its own server, types into it and reads the screen.
#
#   terminal_dialog_test.sh PROBE
#
# Each case opens the dialog with a member, plays its steps and compares how
# the probe ended; then the pane's terminal must be back in its normal modes
# and off the dialog's screen.
set -u
# Characters, not bytes, where the script measures the screen's lines; and
# tmux reads the pane as UTF-8.
export LC_ALL=C.UTF-8

probe=$1
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
work=$(mktemp -d)
sock=$work/tmux.sock
tm() { tmux -S "$sock" "$@"; }
cleanup() { tm kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# A server ends with its last session, and a session started while it is
# going down fails ("server exited unexpectedly"): one idle session keeps the
# server up from the first case to the last.
tm new-session -d -s keeper "exec sleep 3600" ||
  { echo "tmux cannot start"; exit 1; }

passed=0
failed=0
fail() { echo "FAIL $case_name: $*"; failed=$((failed + 1)); case_ok=0; }

# Polls (every 20 ms, for 10 s at most) until the command succeeds.
poll() {
  local i
  for ((i = 0; i < 500; i++)); do
    "$@" && return 0
    sleep 0.02
  done
  return 1
}
screen() { tm capture-pane -p -t "$case_name"; }
screen_has() { screen | grep -qF -- "$1"; }
file_has_text() { [ -s "$1" ]; }

# A click of the first button at the first cell of TEXT on the screen, as an
# X10 mouse report (what the pane's terminal type reads: kmous=\E[M).
click_on() {
  local text=$1 row=0 line prefix
  while IFS= read -r line; do
    if [[ $line == *"$text"* ]]; then
      prefix=${line%%"$text"*}
      local col=${#prefix}
      tm send-keys -t "$case_name" -H 1b 5b 4d 20 \
        "$(printf '%x' $((33 + col)))" "$(printf '%x' $((33 + row)))"
      tm send-keys -t "$case_name" -H 1b 5b 4d 23 \
        "$(printf '%x' $((33 + col)))" "$(printf '%x' $((33 + row)))"
      return 0
    fi
    row=$((row + 1))
  done < <(screen)
  return 1
}

# run_case NAME ENV MEMBER PROBE_OPTIONS EXPECTED STEP...
#   ENV: VAR=value for the probe ("-": none); EXPECTED: the probe's
#   line, or "status=N" when the probe must end by a signal without one.
#   STEPs: "see TEXT", "keys KEY...", "click TEXT", "signal NAME", and
#   "closing-keys KEY...": the keys must end the probe within half a second
#   (a lone Esc is not left waiting for a sequence to follow).
run_case() {
  case_name=$1
  local env=$2 member=$3 options=$4 expected=$5
  shift 5
  case_ok=1
  local answer=$work/$case_name.answer
  [ "$env" = "-" ] && env=""
  # The pane: the probe, then what the terminal's modes are afterwards.
  local command="$env '$probe' $member '$answer' $options; echo \$? > '$answer.status';"
  command+=" stty -a > '$answer.stty'; exec sleep 300"
  tm new-session -d -s "$case_name" -x 80 -y 24 -e LANG=C.UTF-8 "$command" ||
    { fail "tmux cannot start"; return; }
  if ! poll file_has_text "$answer.pid"; then fail "the probe did not start"; fi
  local step
  for step in "$@"; do
    [ $case_ok = 1 ] || break
    case $step in
      see\ *)
        poll screen_has "${step#see }" || fail "never showed '${step#see }'" ;;
      keys\ *)
        # shellcheck disable=SC2086
        tm send-keys -t "$case_name" ${step#keys } ;;
      closing-keys\ *)
        local started=$EPOCHREALTIME
        # shellcheck disable=SC2086
        tm send-keys -t "$case_name" ${step#closing-keys }
        poll file_has_text "$answer.status"
        local took=$(((${EPOCHREALTIME/./} - ${started/./}) / 1000))
        [ "$took" -lt 500 ] || fail "took $took ms to close" ;;
      click\ *)
        click_on "${step#click }" || fail "'${step#click }' is not on the screen" ;;
      signal\ *)
        kill -s "${step#signal }" "$(cat "$answer.pid")" ;;
    esac
  done
  if [ $case_ok = 1 ]; then
    poll file_has_text "$answer.stty" || fail "the probe did not end"
  fi
  if [ $case_ok = 1 ]; then
    local status got
    status=$(cat "$answer.status")
    if [[ $expected == status=* ]]; then
      [ "status=$status" = "$expected" ] || fail "ended with status $status"
      [ -e "$answer" ] && fail "answered $(cat "$answer") instead of dying"
    else
      got=$(cat "$answer" 2>/dev/null)
      [ "$got" = "$expected" ] || fail "answered '$got', expected '$expected'"
      [ "$status" = 0 ] || fail "ended with status $status"
    fi
    grep -qE '(^| )icanon( |$)' "$answer.stty" || fail "canonical input not restored"
    grep -qE '(^| )echo( |$)' "$answer.stty" || fail "echo not restored"
    grep -qE '(^| )icrnl( |$)' "$answer.stty" || fail "CR to NL not restored"
    grep -qE '(^| )isig( |$)' "$answer.stty" || fail "signal keys not restored"
    screen_has "目印の付箋" && fail "the dialog is still on the screen"
  fi
  if [ $case_ok = 1 ]; then
    echo "ok   $case_name"
    passed=$((passed + 1))
  else
    echo "---- screen of $case_name:"
    screen
  fi
  tm kill-session -t "$case_name" 2>/dev/null
}

box_on='[x] 目印の付箋は抜出さない'
box_off='[ ] 目印の付箋は抜出さない'

run_case esc-keeps-set - 1 "" "answer=2 member=1" \
  "see $box_on" "closing-keys Escape"
run_case esc-after-toggle - 0 "" "answer=2 member=0" \
  "see $box_off" "keys Tab Space" "see $box_on" "keys Escape"
run_case toggle-off-enter - 1 "" "answer=1 member=0" \
  "see $box_on" "keys Tab Space" "see $box_off" "keys Enter"
run_case toggle-on-enter - 0 "" "answer=1 member=1" \
  "see $box_off" "keys Tab Space Enter"
run_case shift-tab-reaches-box - 0 "" "answer=1 member=1" \
  "see $box_off" "keys BTab Space" "see $box_on" "keys Enter"
run_case space-presses-ok - 1 "" "answer=1 member=1" "see $box_on" "keys Space"
run_case tab-twice-back-on-ok - 0 "" "answer=1 member=0" \
  "see $box_off" "keys Tab Tab Space"
run_case ctrl-c-cancels - 0 "" "answer=2 member=0" \
  "see $box_off" "keys Tab Space" "see $box_on" "keys C-c"
run_case click-box-then-ok - 0 "" "answer=1 member=1" \
  "see $box_off" "click [ ] 目印" "see $box_on" "click [    OK    ]"
run_case close-box-cancels - 1 "" "answer=2 member=1" \
  "see $box_on" "keys Tab Space" "see $box_off" "click [X]"
run_case sigterm-ends-the-process - 1 "" "status=143" \
  "see $box_on" "signal TERM"
run_case sighup-ends-the-process - 0 "" "status=129" \
  "see $box_off" "signal HUP"
run_case sigterm-caught-is-cancel - 1 --catch-term \
  "answer=2 member=1 caught=15" \
  "see $box_on" "keys Tab Space" "see $box_off" "signal TERM"
run_case unknown-terminal TERM=no-such-terminal 1 "" "answer=-1 member=1"
run_case input-not-a-terminal - 1 "< /dev/null" "answer=-1 member=1"
run_case output-not-a-terminal - 0 "| cat" "answer=-1 member=0"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
