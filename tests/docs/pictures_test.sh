#!/usr/bin/env bash
# The guide's pictures are what docs/ja/make_pictures.py draws: it is run
# into a folder of its own, and each picture it makes must be the one kept
# beside the guide, pixel for pixel, and shown by the guide.
#   pictures_test.sh PICTURE_SCRIPT GUIDE
set -u
script=$1
guide=$2
kept=$(dirname "$guide")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$script" "$work"; then
  echo "FAIL $script did not run"
  exit 1
fi
status=0
count=0
for made in "$work"/*.png; do
  [ -f "$made" ] || continue
  count=$((count + 1))
  name=$(basename "$made")
  if [ ! -f "$kept/$name" ]; then
    echo "FAIL $name is not kept beside the guide"
    status=1
  elif ! /usr/bin/python3 - "$made" "$kept/$name" <<'PY'
import sys
from PIL import Image
a, b = (Image.open(p) for p in sys.argv[1:3])
sys.exit(0 if a.size == b.size and a.mode == b.mode
         and a.tobytes() == b.tobytes() else 1)
PY
  then
    echo "FAIL $name differs from what $(basename "$script") draws"
    status=1
  else
    echo "ok   $name is what the script draws"
  fi
  if grep -qE "!\[[^]]*\]\($name\)" "$guide"; then
    echo "ok   $name is shown by the guide"
  else
    echo "FAIL $name is shown nowhere in the guide"
    status=1
  fi
done
if [ "$count" = 0 ]; then
  echo "FAIL $script made no picture"
  status=1
fi
exit $status
