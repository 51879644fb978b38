#!/usr/bin/env bash
# Makes the Japanese guide one self-contained HTML page: the text of
# guide.md, its pictures and guide.css all inside the one file.
#
#   docs/ja/make-html.sh OUTPUT.html
#
# Needs pandoc (Debian 12: pandoc 2.17). The same sources give a
# byte-identical page: nothing of the time, the machine or the folders goes
# into it.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTPUT.html" >&2
  exit 2
fi
if ! command -v pandoc >/dev/null 2>&1; then
  echo "make-html: pandoc is needed (Debian package pandoc)" >&2
  exit 1
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out_dir=$(cd "$(dirname "$1")" && pwd)
output=$out_dir/$(basename "$1")

# The page's title is the guide's first heading; the rest move up a level.
title=$(sed -n 's/^# //p' "$here/guide.md" | head -n 1)

# pandoc 2.19 and later name the option --embed-resources.
if pandoc --help | grep -q -- '--embed-resources'; then
  embed=(--embed-resources --standalone)
else
  embed=(--self-contained)
fi

# Relative names, read from the guide's own folder, so that nothing of the
# checkout's path can reach the page.
cd "$here"
temp=$(mktemp "$out_dir/.guide-html.XXXXXX")
trap 'rm -f "$temp"' EXIT
SOURCE_DATE_EPOCH=0 pandoc guide.md \
  --from markdown-raw_tex --to html5 "${embed[@]}" --wrap=none \
  --shift-heading-level-by=-1 \
  --metadata title="$title" \
  --variable lang=ja \
  --fail-if-warnings \
  --metadata toc-title="目次" \
  --toc --toc-depth=2 \
  --css guide.css \
  --resource-path=. \
  --output "$temp"
chmod 644 "$temp"
mv "$temp" "$output"
trap - EXIT
