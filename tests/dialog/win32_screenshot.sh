#!/usr/bin/env bash
# Takes a picture of the options dialog as Wine draws it, opened with the box
# checked: the Windows build's dialog_probe in a display of its own, xwd of
# the screen, cut to the dialog's window by ImageMagick.
#
#   win32_screenshot.sh PROBE_EXE OUTPUT.png
#
# Run it under xvfb-run (a display of 1024x768x24); scripts/wine-run runs
# the probe. The template's font has no file here: the prefix is told to
# draw it with IPA P Gothic, whose metrics are made to match it
# (Debian's fonts-ipafont).
set -euo pipefail

probe=$1
output=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../scripts/wine-run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fc-list : family | grep IPAPGothic > /dev/null || { echo "IPA P Gothic is not installed"; exit 1; }
"$wine_run" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
  /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f > /dev/null

"$wine_run" "$probe" 1 --close-after 20000 > "$work/answer" &
probe_pid=$!

# Polls for the dialog's window, for 30 s at most.
window=
for ((i = 0; i < 300; i++)); do
  window=$(xwininfo -root -tree 2>/dev/null |
    awk '/"LimeSifter ver\. 1\.2\.1"/ { print $1; exit }')
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the dialog never showed"; kill "$probe_pid"; exit 1; }

# Drawn when its window reports a size and the screen stops changing.
geometry() {
  xwininfo -id "$window" | awk '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 }
    END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}
previous=
for ((i = 0; i < 50; i++)); do
  xwd -root -silent > "$work/screen.xwd"
  /usr/bin/convert "xwd:$work/screen.xwd" -crop "$(geometry)" +repage \
    "$work/dialog.png"
  current=$(md5sum < "$work/dialog.png")
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.2
done
cp "$work/dialog.png" "$output"
echo "$(geometry) -> $output"

# The probe closes the dialog itself; end it sooner.
kill "$probe_pid" 2>/dev/null || true
wait "$probe_pid" 2>/dev/null || true
