#!/usr/bin/env bash
# Each file names "バージョン VERSION", the project's version.
#   version_named_test.sh VERSION FILE...
set -u
version=$1
shift
status=0
for file in "$@"; do
  if grep -qF "バージョン $version" "$file"; then
    echo "ok   $file"
  else
    echo "FAIL $file does not name version $version"
    status=1
  fi
done
exit $status
