#!/usr/bin/env bash
# The .ico kept in resources/ is what its drawing script makes.
#   command_icon_test.sh RESOURCES_DIR
set -euo pipefail
resources=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$resources/make_command_icon.py" "$scratch/command_icon.ico"
if ! cmp "$scratch/command_icon.ico" "$resources/command_icon.ico"; then
  echo "resources/command_icon.ico is not the drawing of make_command_icon.py:" \
    "run the script again and commit its .ico" >&2
  exit 1
fi
