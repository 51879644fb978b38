#!/usr/bin/env bash
# Configure refuses a MinGW-w64 GCC whose runtime runtime/win32 was not
# checked against, naming the versions it knows, and takes it with
# LIMESIFTER_UNCHECKED_RUNTIME: this build's compiler, made to say it is GCC
# 13, configures the project afresh in a scratch folder.
#   unchecked_compiler_test.sh SOURCE_DIR C_COMPILER CXX_COMPILER SCRATCH
set -euo pipefail
source=$1
cc=$2
cxx=$3
scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch/bin"
for tool in cc:"$cc" cxx:"$cxx"; do
  name=${tool%%:*}
  real=${tool#*:}
  cat >"$scratch/bin/$name" <<WRAPPER
#!/bin/sh
exec "$real" -U__GNUC__ -D__GNUC__=13 -Wno-builtin-macro-redefined "\$@"
WRAPPER
  chmod +x "$scratch/bin/$name"
done

configure() {
  cmake -S "$source" -B "$scratch/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_C_COMPILER="$scratch/bin/cc" -DCMAKE_CXX_COMPILER="$scratch/bin/cxx" \
    -DLIMESIFTER_BUILD_TESTS=OFF "$@" >"$scratch/out" 2>&1
}

status=0
configure || status=$?
if [ "$status" -eq 0 ]; then
  echo "configure took a GCC 13 without a word:" >&2
  cat "$scratch/out" >&2
  exit 1
fi
# CMake wraps its messages: the words one by one.
words=$(tr -s ' \n' '  ' <"$scratch/out")
for expected in "GNU 13" "checked only with MinGW-w64 GCC 12.x, 14.x" \
    "-DLIMESIFTER_UNCHECKED_RUNTIME=ON" "LIMESIFTER_CHECKED_MINGW_GCC"; do
  if ! grep -qF -- "$expected" <<<"$words"; then
    echo "the refusal does not say \"$expected\":" >&2
    cat "$scratch/out" >&2
    exit 1
  fi
done

rm -rf "$scratch/build"
if ! configure -DLIMESIFTER_UNCHECKED_RUNTIME=ON; then
  echo "LIMESIFTER_UNCHECKED_RUNTIME=ON did not take it:" >&2
  cat "$scratch/out" >&2
  exit 1
fi
grep -q "was not checked with it" "$scratch/out" || {
  echo "no warning with LIMESIFTER_UNCHECKED_RUNTIME=ON" >&2
  exit 1
}
rm -rf "$scratch"
