#!/usr/bin/env bash
# Builds the native plug-in, its host and the stand-in library, writes the
# sample documents, runs the command over them and shows what it wrote; then
# makes a clone whose option removes the markers, sets that option in the
# options dialog and shows its result beside the command's.
#
# Installing and building are quiet: their output goes to build/demo-build.log,
# shown only when a step fails. Headings are bold on a terminal (not with
# NO_COLOR set).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/native
demo=build/demo
log=build/demo-build.log

if [ -t 1 ] && [ -z "${NO_COLOR-}" ]; then
  bold=$'\033[1m' plain=$'\033[0m'
else
  bold='' plain=''
fi
step() { printf '\n%s== %s%s\n' "$bold" "$*" "$plain"; }

# Runs a preparing step with its output in the log; on failure, the log.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "demo: failed: $*; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
}

mkdir -p build
: >"$log"
echo "Preparing: packages, configuration, build (output in $log)"
quietly scripts/install-deps.sh native
quietly cmake --preset native
quietly cmake --build --preset native --target limesifter LimeSifter xdwapi

rm -rf "$demo"
export LIMESIFTER_REGISTRY="$PWD/$demo/registry.sqlite3"
limesifter() { "$bin/limesifter" "$@"; }

step "Sample documents"
limesifter sample "$demo"

step "What the host sees"
limesifter commands

step "The source: marked.xdw"
limesifter show "$demo/marked.xdw"

step "Running the command over every sample (no profile yet: markers stay)"
limesifter run "$demo/marked.xdw" "$demo/unmarked.xdw" \
  "$demo/報告書.xdw" "$demo/not-a-document.xdw" "$demo/missing.xdw" || true

step "The result: 報告書-抽出.xdw"
limesifter show "$demo/報告書-抽出.xdw"

step "A clone of the command, with an option of its own"
clone=$(limesifter clone)
echo "$clone"

# The options dialog wants a terminal: tmux lends it one, and the keys a user
# presses go in: Tab to the check box, Space ticks it, Enter is OK.
step "Its options dialog: 目印の付箋は抜出さない (remove the markers), ticked"
tmux_dir=$(mktemp -d)
trap 'tmux -S "$tmux_dir/sock" kill-server 2>/dev/null; rm -rf "$tmux_dir"' EXIT
tm() { tmux -u -S "$tmux_dir/sock" "$@"; }
screen() { tm capture-pane -p -t options; }
wait_for() {  # wait_for COMMAND...: up to ten seconds
  local i
  for ((i = 0; i < 500; i++)); do "$@" && return 0; sleep 0.02; done
  echo "demo: the options dialog did not answer" >&2
  screen >&2 || true
  exit 1
}
shows() { screen | grep -qF -- "$1"; }
tm new-session -d -s options -x 80 -y 24 -e LC_ALL=C.UTF-8 \
  "'$bin/limesifter' options --command '$clone'; echo \$? >'$tmux_dir/status'; exec sleep 60"
wait_for shows "[ ] 目印の付箋は抜出さない"
tm send-keys -t options Tab Space
wait_for shows "[x] 目印の付箋は抜出さない"
screen | sed -e '/^ *$/d' -e 's/^ \{13\}//'
tm send-keys -t options Enter
wait_for test -s "$tmux_dir/status"
[ "$(cat "$tmux_dir/status")" = 0 ] || { echo "demo: options failed" >&2; exit 1; }

step "Running $clone over a copy of marked.xdw in $demo/clone"
mkdir "$demo/clone"
cp "$demo/marked.xdw" "$demo/clone/"
limesifter run --command "$clone" "$demo/clone/marked.xdw"

step "Markers kept, by the command: $demo/marked-抽出.xdw (pages 2, 5 and 9)"
limesifter show "$demo/marked-抽出.xdw"

step "Markers removed, by $clone: $demo/clone/marked-抽出.xdw"
limesifter show "$demo/clone/marked-抽出.xdw"

step "Files now in $demo"
ls -1 "$demo" "$demo/clone"
