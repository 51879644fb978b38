#!/usr/bin/env bash
# The release package as scripts/release.sh makes it: built twice in two
# folders and compared byte for byte (--check-reproducible), then opened and
# checked (package_checks.sh says what is checked).
#
#   release_package_test.sh CHECKOUT OUTPUT_FOLDER VERSION
set -uo pipefail

root=$1 out=$2 version=$3
. "$(dirname "$0")/package_checks.sh"

rm -rf "$out"
if ! "$root/scripts/release.sh" --check-reproducible --out "$out"; then
  echo "FAIL release.sh --check-reproducible"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "ok   reproducible (two builds compared by release.sh)"
passed=$((passed + 1))

zip=$out/LimeSifter-$version-win32.zip
debug=$out/LimeSifter.dll.debug
check "zip-named-after-the-version" test -f "$zip"
check "debugging-file-beside-the-zip" test -f "$debug"
[ -f "$zip" ] && [ -f "$debug" ] || {
  echo "$passed passed, $failed failed"
  exit 1
}

check_package "$root" "$zip" "$debug" "$out/files"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
