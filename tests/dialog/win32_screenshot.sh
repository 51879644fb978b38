#!/usr/bin/env bash
# Takes a picture of the options dialog as Wine draws it, opened with the box
# checked and its window active, as when the document system opens it: the
# Windows build's dialog_probe in a display of its own, xwd of the screen,
# cut to the dialog's window by ImageMagick.
#
#   win32_screenshot.sh PROBE_EXE OUTPUT.png
#
# Run it under xvfb-run (a display of 1024x768x24); scripts/wine-run runs
# the probe, in the prefix of the build that holds it unless
# LIMESIFTER_WINE_DIR names another. The template's font has no file here:
# the prefix is told to draw it with IPA P Gothic, whose metrics are made to
# match it (Debian's fonts-ipafont). The caption's close box needs Marlett,
# which scripts/wine-run puts into the prefix (Debian's fonts-wine).
set -euo pipefail

probe=$1
output=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../scripts/wine-run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "${LIMESIFTER_WINE_DIR-}" ]; then
  dir=$(cd "$(dirname "$probe")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || { echo "$probe is not in a build folder"; exit 1; }
  export LIMESIFTER_WINE_DIR=$dir/wine
fi

fc-list : family | grep IPAPGothic > /dev/null || { echo "IPA P Gothic is not installed"; exit 1; }
"$wine_run" --init
"$wine_run" --with-env sh -c 'test -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"' ||
  { echo "the Wine prefix has no Marlett (install fonts-wine)"; exit 1; }
"$wine_run" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
  /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic /f > /dev/null
# Without a window manager no one hands Wine the focus by WM_TAKE_FOCUS: the
# X focus itself is to make a window the foreground one.
"$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' \
  /v UseTakeFocus /t REG_SZ /d N /f > /dev/null
active=$("$wine_run" reg query 'HKCU\Control Panel\Colors' /v ActiveTitle |
  awk '/ActiveTitle/ { printf "srgb(%d,%d,%d)", $3, $4, $5 }')
[ -n "$active" ] || { echo "no ActiveTitle colour in the prefix"; exit 1; }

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

geometry() {
  xwininfo -id "$window" | awk '
    /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 }
    END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}
shoot() {
  xwd -root -silent > "$work/screen.xwd"
  /usr/bin/convert "xwd:$work/screen.xwd" -crop "$(geometry)" +repage \
    "$work/dialog.png"
}
# A point of the caption bar between its text and its buttons.
caption_colour() {
  local width
  width=$(geometry | cut -dx -f1)
  /usr/bin/convert "$work/dialog.png" -format "%[pixel:p{$((width - 60)),8}]" info:
}

# The dialog was made active before it was shown, so it is drawn inactive
# until it becomes the foreground window: the focus goes to it, away to the
# root window and back, which Wine takes as the user's doing.
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
for ((i = 0; i < 10; i++)); do
  xdotool windowfocus "$window"; sleep 0.2
  xdotool windowfocus "$root"; sleep 0.2
  xdotool windowfocus "$window"; sleep 0.5
  shoot
  [ "$(caption_colour)" = "$active" ] && break
done
[ "$(caption_colour)" = "$active" ] ||
  { echo "the dialog's caption is not drawn active"; kill "$probe_pid"; exit 1; }

# Drawn when the screen stops changing.
previous=
for ((i = 0; i < 50; i++)); do
  shoot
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
