#!/usr/bin/env bash
# Each file names "バージョン VERSION", the project's version, and every
# version number it writes is one of the module's own: a four-part number is
# the project's version (the file version), a three-part one the version in
# the options dialog's caption, as the resource script spells it.
#   version_named_test.sh VERSION RESOURCE_SCRIPT FILE...
set -u
version=$1
rc=$2
shift 2
caption=$(sed -n 's/^CAPTION "LimeSifter ver\. \([0-9.]*\)"$/\1/p' "$rc")
if [ -z "$caption" ]; then
  echo "FAIL no caption \"LimeSifter ver. ...\" in $rc"
  exit 1
fi
status=0
for file in "$@"; do
  if grep -qF "バージョン $version" "$file"; then
    echo "ok   $file names バージョン $version"
  else
    echo "FAIL $file does not name version $version"
    status=1
  fi
  # Numbers of four parts and of three, each whole (not part of a longer one).
  wrong=$(grep -oE '[0-9]+(\.[0-9]+)+' "$file" | sort -u |
    awk -F. -v v="$version" -v c="$caption" \
      '(NF == 4 && $0 != v) || (NF == 3 && $0 != c)')
  if [ -z "$wrong" ]; then
    echo "ok   $file writes no other version than $version and $caption"
  else
    echo "FAIL $file writes versions that are not the module's: $(echo $wrong)"
    status=1
  fi
done
exit $status
