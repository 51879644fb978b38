#!/usr/bin/env bash
# Installs what the builds and their tests need, from the packages of
# Debian 12 (bookworm) or Debian 13 (trixie): the same names on both.
#
#   scripts/install-deps.sh native   the native build and its tests
#   scripts/install-deps.sh win32    the Windows build and its tests under Wine
#   scripts/install-deps.sh bench    the benchmark's tools (bench/run.sh)
#   scripts/install-deps.sh release  the release package (scripts/release.sh)
#   scripts/install-deps.sh hardening  sanitizers, valgrind and fuzzing
#                                    (scripts/test-hardening.sh)
#   scripts/install-deps.sh [all]    native, win32 and release
#   scripts/install-deps.sh -h | --help
#
# Only what is missing goes to apt-get, so a machine that has everything is
# done in a moment. Runs as root, or through sudo when there is one.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"

what=${1:-all}

native=(
  cmake ninja-build make g++ pkg-config
  libgtest-dev libsqlite3-dev rapidjson-dev nlohmann-json3-dev libncurses-dev
  libpng-dev
  tmux python3  # python3: the command icon's pixels, made at build time
  valgrind  # the stand-in library's test that nothing is lost at unload
  python3-pil fonts-ipafont  # the guide's pictures (docs/ja/make_pictures.py)
)
# GoogleTest and RapidJSON serve the Windows build as sources and headers.
# MinGW-w64 of the win32 thread model (see cmake/toolchain-mingw-i686.cmake).
win32=(
  cmake ninja-build make
  gcc-mingw-w64-i686-win32 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  libgtest-dev rapidjson-dev libstb-dev
  wine wine32:i386 xvfb xauth locales imagemagick fonts-ipafont python3
  # Wine's Marlett draws the caption buttons (scripts/wine-run puts it into
  # the prefix); the dialog's picture (tests/dialog/win32_screenshot.sh)
  # takes the screen with xwd and xwininfo and gives the window the focus
  # with xdotool.
  fonts-wine x11-apps x11-utils xdotool
)
# bench/run.sh: timing, the yardstick, peak memory, the chart, the profile,
# the floor's plan (what a traced run reads and writes).
bench=(
  hyperfine jq time gnuplot-nox python3 valgrind strace
)
# scripts/release.sh: the Windows module, the guide's page, the archive, the
# signature (openssl opens the certificate and key first).
release=(
  cmake make git
  gcc-mingw-w64-i686-win32 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  rapidjson-dev libstb-dev pandoc zip unzip python3
  osslsigncode openssl
)

# scripts/test-hardening.sh: gcc's sanitizers come with g++; libFuzzer and
# clang's sanitizer runtimes with the release's default clang (14 on Debian
# 12, 19 on 13; the fuzz preset calls clang), their symbolizer with llvm.
hardening=(
  clang libclang-rt-dev llvm valgrind
)

case "$what" in
  native) wanted=("${native[@]}") ;;
  win32) wanted=("${win32[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  release) wanted=("${release[@]}") ;;
  hardening) wanted=("${native[@]}" "${hardening[@]}") ;;
  all) wanted=("${native[@]}" "${win32[@]}" "${release[@]}") ;;
  -h|--help) print_help "$0"; exit 0 ;;
  *) echo "usage: scripts/install-deps.sh [native|win32|bench|release|hardening|all] | -h | --help" >&2; exit 2 ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "install-deps: need root for: $*" >&2
    return 1
  fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

needs_win32=false
case "$what" in win32|all) needs_win32=true ;; esac

update_needed=false
if $needs_win32 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  # wine32 is an i386 package.
  as_root dpkg --add-architecture i386
  update_needed=true
fi

missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
done
# Each package once.
if [ ${#missing[@]} -gt 0 ]; then
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  update_needed=false
  as_root apt-get install -y -qq "${missing[@]}"
elif $update_needed; then
  as_root apt-get update -qq
fi

# Wine runs the tests in ja_JP.UTF-8, which glibc must know (scripts/wine-run
# can also make a private copy when this cannot be done).
if $needs_win32 && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "install-deps: generating the ja_JP.UTF-8 locale"
  as_root localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 >/dev/null 2>&1 ||
    locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8' ||
    echo "install-deps: could not generate ja_JP.UTF-8" >&2
fi
