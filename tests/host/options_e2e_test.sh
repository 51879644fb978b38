#!/usr/bin/env bash
# The options dialog end to end: tmux runs `limesifter options` on a real
# terminal, the keys go in, and the next `run` follows what was stored.
#
#   options_e2e_test.sh BINARY_DIR
set -u
export LC_ALL=C.UTF-8
bin=$1/limesifter
work=$(mktemp -d)
sock=$work/tmux.sock
tm() { tmux -S "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
export LIMESIFTER_REGISTRY=$work/registry.sqlite3
export LIMESIFTER_PLUGIN=$1/LimeSifter.so
export TMP=$work

. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
poll() {
  local i
  for ((i = 0; i < 500; i++)); do "$@" && return 0; sleep 0.02; done
  return 1
}
screen_has() { tm capture-pane -p -t options | grep -qF -- "$1"; }
ended() { [ -s "$work/options.status" ]; }

# options [--command NAME] in a pane, then KEYS once the box shows BOX.
options() {
  local box=$1 keys=$2; shift 2
  rm -f "$work/options.status"
  tm new-session -d -s options -x 80 -y 24 -e LANG=C.UTF-8 \
    "env LIMESIFTER_REGISTRY='$LIMESIFTER_REGISTRY' LIMESIFTER_PLUGIN='$LIMESIFTER_PLUGIN' \
     '$bin' options $* 2>'$work/options.err'; echo \$? > '$work/options.status'; exec sleep 60"
  poll screen_has "$box 目印の付箋は抜出さない" || { echo "dialog never showed $box"; return 1; }
  # shellcheck disable=SC2086
  tm send-keys -t options $keys
  poll ended || { echo "options did not end"; return 1; }
  tm kill-session -t options
  [ "$(cat "$work/options.status")" = 0 ]
}
# options in a pane of COLUMNS x ROWS.
options_small() {
  rm -f "$work/options.status"
  tm new-session -d -s options -x "$1" -y "$2" -e LANG=C.UTF-8 \
    "env LIMESIFTER_REGISTRY='$LIMESIFTER_REGISTRY' LIMESIFTER_PLUGIN='$LIMESIFTER_PLUGIN' \
     '$bin' options 2>'$work/options.err'; echo \$? > '$work/options.status'; exec sleep 60"
  poll ended || { echo "options did not end"; return 1; }
  tm kill-session -t options
  # The plug-in answers as always: the host cannot tell.
  [ "$(cat "$work/options.status")" = 0 ]
}
# options on 80 x 24, shrunk to 30 x 10 (that screen kept in small.screen),
# enlarged again, then Esc.
options_shrunk() {
  rm -f "$work/options.status"
  tm new-session -d -s options -x 80 -y 24 -e LANG=C.UTF-8 \
    "env LIMESIFTER_REGISTRY='$LIMESIFTER_REGISTRY' LIMESIFTER_PLUGIN='$LIMESIFTER_PLUGIN' \
     '$bin' options 2>'$work/options.err'; echo \$? > '$work/options.status'; exec sleep 60"
  poll screen_has "目印の付箋は抜出さない" || { echo "dialog never showed"; return 1; }
  tm resize-window -t options -x 30 -y 10
  poll screen_has "too small" || { echo "no notice on the small screen"; return 1; }
  tm capture-pane -p -t options > "$work/small.screen"
  tm resize-window -t options -x 80 -y 24
  poll screen_has "目印の付箋は抜出さない" || { echo "dialog never came back"; return 1; }
  tm send-keys -t options Escape
  poll ended || { echo "options did not end"; return 1; }
  tm kill-session -t options
  [ "$(cat "$work/options.status")" = 0 ]
}
markers_in() { "$bin" show "$work/docs/marked-抽出.xdw" | grep -c '\[lime marker\]'; }
run_marked() { rm -f "$work/docs/marked-抽出.xdw"; "$bin" run "$@" "$work/docs/marked.xdw" 2>"$work/run.err"; }

"$bin" sample "$work/docs" >/dev/null

# No profile yet: the box shows unchecked; checking it and OK stores 1.
check "options-check-and-ok" options "[ ]" "Tab Space Enter"
run_marked
check "run-omits-markers" [ "$(markers_in)" = 0 ]
check "run-reads-the-profile" [ "$(cat "$work/run.err")" = "LimeSifter: Done." ]

# A terminal too small for the dialog: the size it needs is said, no part of
# the dialog is drawn, and the profile (markers omitted) stays as it was.
check "small-options" options_small 30 10
check "small-says-size" grep -qE \
  "^LimeSifter: the options dialog needs a terminal of [0-9]+ x [0-9]+ cells; this one is 30 x 10\$" \
  "$work/options.err"
run_marked
check "small-keeps-profile" [ "$(markers_in)" = 0 ]

# Shrunk while open, the terminal shows the size needed instead of a part of
# the dialog; enlarged, the dialog is back, and Esc still cancels.
check "shrunk-options" options_shrunk
check "shrunk-says-size" grep -qF "it needs" "$work/small.screen"
check "shrunk-no-dialog-part" [ "$(grep -c -e 目印 -e OK -e '│' "$work/small.screen")" = 0 ]
run_marked
check "shrunk-keeps-profile" [ "$(markers_in)" = 0 ]

# Opened again the box shows checked; Esc after unchecking keeps it.
check "options-cancel-keeps" options "[x]" "Tab Space Escape"
run_marked
check "run-still-omits" [ "$(markers_in)" = 0 ]

# Unchecked and confirmed: markers come back.
check "options-uncheck-and-ok" options "[x]" "Tab Space Enter"
run_marked
check "run-keeps-markers" [ "$(markers_in)" = 4 ]

# A clone has an option of its own.
clone=$("$bin" clone)
check "clone-made" [ "$clone" = LimeSifter00 ]
check "clone-options" options "[ ]" "Tab Space Enter" --command "$clone"
run_marked --command "$clone"
check "clone-omits" [ "$(markers_in)" = 0 ]
run_marked
check "command-unchanged" [ "$(markers_in)" = 4 ]
"$bin" release "$clone"
run_marked --command "$clone"
check "released-clone-has-no-profile" \
  grep -qF "failed to get mydata for LimeSifter00" "$work/run.err"

# Without a terminal the host says so and asks nothing: no profile is made.
"$bin" options --command LimeSifter05 </dev/null >/dev/null 2>"$work/options.err"
check "no-terminal-fails" [ $? = 1 ]
check "no-terminal-said" grep -qF "needs a terminal" "$work/options.err"
check "no-terminal-no-profile" \
  bash -c "'$bin' run --command LimeSifter05 '$work/docs/unmarked.xdw' 2>&1 | grep -q 'failed to get mydata for LimeSifter05'"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
