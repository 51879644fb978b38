#!/usr/bin/env bash
# Temporary documents as a Linux user meets them: no right to write into "/",
# a bare file name run from the document's own folder, and TMP (seldom set on
# Linux) unset, unwritable or joined by TMPDIR. Every marked page must reach
# the output, the temporary document must lie where the rule puts it, and
# nothing may be left behind.
#
#   temp_folder_e2e_test.sh BINARY_DIR
#
# As root the runs are made as nobody, from copies of the host, the module and
# the library in a folder of this test's own: the build tree may lie where
# nobody cannot read. As any other user they are made as that user.
set -u
export LC_ALL=C.UTF-8

stage=$(mktemp -d) || exit 1
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
mkdir "$stage/bin"
for file in limesifter LimeSifter.so xdwapi.so; do
  cp "$1/$file" "$stage/bin/" || { echo "no $1/$file"; exit 1; }
done
bin=$stage/bin/limesifter
work=$stage/work          # the documents, and the current folder of each run
tmpdir=$stage/tmpdir      # what TMPDIR names
mkdir "$work" "$tmpdir"

if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 1; }
  chown nobody "$work" "$tmpdir"
  as_user() {
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"
  }
else
  as_user() { "$@"; }
fi
# The runs use a clean environment: only what is named here.
in_work() {
  as_user env -i -C "$work" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 HOME="$work" \
    LIMESIFTER_REGISTRY="$work/registry.sqlite3" \
    LIMESIFTER_STANDIN_TRACE="$work/trace" "$@"
}

if in_work test -w /; then
  echo "note: this user may write into /, so the old fault cannot show here"
fi
in_work "$bin" sample . >/dev/null || { echo "cannot write the samples"; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# The folders of every temporary document the library was handed.
temp_folders() {
  sed -n 's/^DwExtractPage .* path="\([^"]*\)\/tmp[0-9]*\.xdw".*/\1/p' \
    "$work/trace" | sort -u
}
# A private folder of the run, directly inside $1.
in_own_folder_of() {
  local folders
  folders=$(temp_folders)
  [ -n "$folders" ] && ! grep -qv "^$1/LimeSifter-[^/]*\$" <<<"$folders"
}
leaves_nothing() {
  [ -z "$(ls -A "$tmpdir")" ] &&
    [ -z "$(find "$work" -mindepth 1 -name 'LimeSifter-*' -o -name 'tmp*.xdw')" ]
}

# check_run NAME EXPECTED RUNNER [VAR=VALUE...]: the command run over
# marked.xdw through RUNNER with those variables shows no error, writes
# every marked page in order, makes its temporary area directly inside
# EXPECTED and leaves nothing behind.
check_run() {
  local name=$1 expected=$2 runner=$3
  shift 3
  local failed_before=$failed shown
  rm -f "$work/marked-抽出.xdw" "$work/trace"
  "$runner" "$@" "$bin" run marked.xdw 2>"$stage/run.err"
  check "$name-runs-without-errors" \
    bash -c '! grep -q "Unexpected error" "$1" && grep -qx "LimeSifter: Done." "$1"' \
    _ "$stage/run.err"
  shown=$("$runner" "$bin" show marked-抽出.xdw 2>&1)
  check "$name-all-marked-pages" \
    grep -qx 'marked-抽出.xdw: 3 pages, lime markers on pages 1, 2, 3' <<<"$shown"
  check "$name-pages-in-order" [ "$(grep -o '^page [0-9]: "Page [0-9]' <<<"$shown" |
    tr '\n' ' ')" = 'page 1: "Page 2 page 2: "Page 5 page 3: "Page 9 ' ]
  check "$name-temp-in-$(basename "$expected")" in_own_folder_of "$expected"
  check "$name-leaves-nothing" leaves_nothing
  if [ "$failed" -gt "$failed_before" ]; then
    sed 's/^/  run: /' "$stage/run.err"
    sed 's/^/  show: /' <<<"$shown"
  fi
}

# name | TMP | TMPDIR (- for unset) | the folder that holds the temporary area
cases=(
  "neither-set         -  -        $work"
  "tmp-is-the-root     /  -        $work"
  "tmpdir-set          -  $tmpdir  $tmpdir"
  "tmp-root-tmpdir-set /  $tmpdir  $tmpdir"
)
for line in "${cases[@]}"; do
  read -r name tmp tmp_dir expected <<<"$line"
  vars=()
  [ "$tmp" = - ] || vars+=("TMP=$tmp")
  [ "$tmp_dir" = - ] || vars+=("TMPDIR=$tmp_dir")
  check_run "$name" "$expected" in_work "${vars[@]}"
done

# TMP naming a folder that looks writable but cannot hold files: /proc lets
# root pass access(), yet nothing can be made there. The later candidates are
# taken instead. Root only, and run as root itself: to anyone else /proc is
# plainly unwritable and passed over by the first check.
if [ "$(id -u)" -eq 0 ]; then
  as_root_in_work() {
    env -i -C "$work" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 HOME="$work" \
      LIMESIFTER_REGISTRY="$stage/root-registry.sqlite3" \
      LIMESIFTER_STANDIN_TRACE="$work/trace" "$@"
  }
  # name | TMPDIR (- for unset) | the folder that holds the temporary area
  root_cases=(
    "tmp-cannot-hold-files         -        $work"
    "tmp-cannot-hold-files-tmpdir  $tmpdir  $tmpdir"
  )
  for line in "${root_cases[@]}"; do
    read -r name tmp_dir expected <<<"$line"
    vars=(TMP=/proc)
    [ "$tmp_dir" = - ] || vars+=("TMPDIR=$tmp_dir")
    check_run "$name" "$expected" as_root_in_work "${vars[@]}"
  done
else
  echo "skip tmp-cannot-hold-files: only root passes the write check on /proc"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
