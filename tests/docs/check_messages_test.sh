#!/usr/bin/env bash
# The message check refuses a guide that does not quote every message as
# the user sees it: each case edits a copy of the guide and runs the check
# on it, which must fail (the guide as it is must pass).
#
#   check_messages_test.sh CHECK GUIDE SOURCE_ROOT
set -u
check=$1 guide=$2 root=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | expected | Perl substitution on the guide's text (UTF-8)
cases=(
  'the-guide-as-it-is|pass|'
  'the-system-name-as-a-placeholder|fail|s/`DocuWorksがインストールされていません。`/`〈文書システム名〉がインストールされていません。`/'
  'the-command-name-as-a-placeholder|fail|s/(mydata for )ライムシフター`/$1〈コマンド名〉`/'
  'the-path-as-a-placeholder|fail|s/ページを、D:\\資料\\報告書-抽出\.xdwという/ページを、〈抽出文書のパス〉という/'
  'no-example-of-the-path|fail|s/ページを、D:\\資料\\報告書-抽出\.xdwという/ページを、という/'
  'a-message-left-out|fail|s/^\| `Done\.`.*\n//m'
  'a-message-of-no-source|fail|s/^(\| `Done\.`)/| `Unexpected error: 存在しない。` | x | x |\n$1/m'
  'a-literal-changed|fail|s/取り出すのに失敗\.`/取り出すのに失敗。`/'
)

passed=0 failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected edit <<<"$entry"
  copy=$work/$name.md
  if [ -n "$edit" ]; then
    perl -CSD -Mutf8 -0777 -pe "$edit" "$guide" >"$copy"
    # An edit that matched nothing would test the guide as it is.
    if cmp -s "$guide" "$copy"; then
      echo "FAIL $name: the edit changed nothing"
      failed=$((failed + 1))
      continue
    fi
  else
    cp "$guide" "$copy"
  fi
  if "$check" "$copy" "$root" >"$work/$name.out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" = "$expected" ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: the check answered $got, expected $expected"
    sed 's/^/     /' "$work/$name.out"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
