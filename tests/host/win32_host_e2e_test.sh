#!/usr/bin/env bash
# limesifter.exe under Wine, end to end: the real LimeSifter.dll over the
# stand-in xdwapi.dll, message boxes recorded by the host's non-interactive
# mode, profiles in Wine's registry.
#
#   win32_host_e2e_test.sh BINARY_DIR WINE_RUN
set -u
bin=$(realpath "$1")
wine_run=$(realpath "$2")
work=$(mktemp -d "$bin/host-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LIMESIFTER_HOST_NONINTERACTIVE=1
key='HKCU\Software\FujiXerox\MPM3\MPWS\PLUGGEDIN\LimeSifter'

. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# Output goes through a file: a Wine process started on the way (the desktop
# window's, say) may outlive the program and would hold a pipe open.
host() {
  (cd "$work" && timeout 60 "$wine_run" "$bin/limesifter.exe" "$@" \
    >"$work/host.out" 2>&1 </dev/null)
  local status=$?
  cat "$work/host.out"
  return $status
}
same() { [ "$1" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$1"; false; }; }
reg() { timeout 60 "$wine_run" --with-env wine reg "$@" >/dev/null 2>&1 </dev/null; }
markers() { host show "$1" | grep -c '\[lime marker\]'; }

host sample docs >/dev/null
for slot in 00 01 02 03 04 05 06 07 08 09; do reg delete "$key\\LimeSifter$slot" /f; done

# Without a profile: reported first, then each document's messages, each
# failure after the document it belongs to; a failure fails the run.
got=$(host run docs/marked.xdw docs/not-a-document.xdw docs/missing.xdw docs/報告書.xdw 2>&1; echo "status=$?")
check run-messages same "$got" "LimeSifter: Error: failed to get mydata for ライムシフター
docs/not-a-document.xdw: LimeSifter: 指定されたファイルは正しいフォーマットではありません。
docs/not-a-document.xdw: LimeSifter: Unexpected error: 選択された文書を開けませんでした。
docs/missing.xdw: LimeSifter: 指定されたファイルが見つかりません。
docs/missing.xdw: LimeSifter: Unexpected error: 選択された文書を開けませんでした。
LimeSifter: Done.
status=1"
check run-keeps-markers same "$(markers docs/marked-抽出.xdw)" 4
check run-japanese-name test -f "$work/docs/報告書-抽出.xdw"

# An existing output is left alone.
got=$(host run docs/marked.xdw 2>&1 | sed -n 2p)
check existing-output same "$got" "docs/marked.xdw: LimeSifter: 指定されたファイルはすでに存在します。"

# A profile with the omit bit, written into Wine's registry.
reg add "$key\\LimeSifter03" /v style /t REG_DWORD /d 1 /f
rm -f "$work/docs/marked-抽出.xdw"
got=$(host run --command LimeSifter03 docs/marked.xdw 2>&1; echo "status=$?")
check profile-read same "$got" "LimeSifter: Done.
status=0"
check profile-omits-markers same "$(markers docs/marked-抽出.xdw)" 0

# Clones: the lowest free slot, its own profile, released again.
check clone-00 same "$(host clone 2>&1)" "LimeSifter00"
check clone-01 same "$(host clone 2>&1)" "LimeSifter01"
host release LimeSifter00
check clone-reuses-00 same "$(host clone 2>&1)" "LimeSifter00"
for slot in 2 3 4 5 6 7 8 9; do host clone >/dev/null 2>&1; done
got=$(host clone 2>&1; echo "status=$?")
check clone-all-taken same "$got" "limesifter: no clone made: all ten clone names are taken
status=1"
for slot in 04 05 06 07 08 09; do host release LimeSifter$slot; done
host release LimeSifter03
rm -f "$work/docs/marked-抽出.xdw"
got=$(host run --command LimeSifter03 docs/marked.xdw 2>&1 | head -1)
check released-has-no-profile same "$got" \
  "LimeSifter: Error: failed to get mydata for LimeSifter03"

# The icon, at both sizes; none for the display name.
host icon LimeSifter05 --png icon32.png >/dev/null
host icon LimeSifter05 --small --png icon16.png >/dev/null
check icon-sizes same "$(od -An -tu1 -j16 -N8 "$work/icon32.png" | tr -s ' ')$(od -An -tu1 -j16 -N8 "$work/icon16.png" | tr -s ' ')" \
  " 0 0 0 32 0 0 0 32 0 0 0 16 0 0 0 16"
host icon ライムシフター --png none.png >/dev/null
check icon-none test ! -e "$work/none.png"

# Near the path limit: the output's path just fits (259 characters), and so
# must whatever name the save writes under before the output takes its place.
winwork="Z:${work//\//\\}"
output=a-抽出.xdw  # 8 characters for the path limit
pad=$((259 - ${#winwork} - 1 - 1 - 8))
if [ "$pad" -ge 1 ] && [ "$pad" -le 255 ]; then
  deep=$(printf '%*s' "$pad" '' | tr ' ' d)
  mkdir "$work/$deep"
  cp "$work/docs/marked.xdw" "$work/$deep/a.xdw"
  got=$(host run "$winwork\\$deep\\a.xdw" 2>&1)
  check near-path-limit-messages same "$(grep -v 'failed to get mydata' <<<"$got")" \
    "LimeSifter: Done."
  check near-path-limit-pages same \
    "$(host show "$winwork\\$deep\\$output" | head -1 | sed 's/^.*: //')" \
    "3 pages, lime markers on pages 1, 2, 3"
  check near-path-limit-nothing-else same "$(LC_ALL=C ls -A "$work/$deep" | tr '\n' ' ')" \
    "a-抽出.xdw a.xdw "
else
  echo "skip near-path-limit: the work folder's path is too long for it"
fi

# Arguments the ANSI code page cannot carry are refused before anything runs.
got=$(host run "docs/😀.xdw" 2>&1; echo "status=$?")
check unconvertible-argument same "$got" "limesifter: path 'docs/😀.xdw' has no code page 932 form
status=2"

# The help describes this host: the DLL, its decorated names, the registry
# and the non-interactive mode; nothing of the native host's database.
help=$(host --help 2>&1)
check help-windows-host bash -c 'for w in LimeSifter.dll LoadLibraryA _PLG_ExecuteCommand@4 \
  HKEY_CURRENT_USER LIMESIFTER_HOST_NONINTERACTIVE; do grep -qF -- "$w" <<<"$1" || exit 1; done' _ "$help"
check help-no-native-host bash -c '! grep -qiE "LIMESIFTER_REGISTRY|sqlite|dlopen|LimeSifter\.so" <<<"$1"' _ "$help"
got=$(host run -h 2>&1; echo "status=$?")
check run-help same "$(head -1 <<<"$got")$(tail -1 <<<"$got")" \
  "Usage: limesifter run [--command NAME] [--] FILE...status=0"
got=$(host run --bogus docs/marked.xdw 2>&1; echo "status=$?")
check unknown-option same "$got" "limesifter: unknown option '--bogus' (see limesifter run --help)
status=2"

for slot in 00 01 02 03; do reg delete "$key\\LimeSifter$slot" /f; done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
