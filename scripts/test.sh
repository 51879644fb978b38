#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs the whole test suite:
# the native build with CTest, then the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh all

cmake --preset native
cmake --build --preset native
ctest --preset native

if [ -x scripts/test-win32.sh ]; then
  scripts/test-win32.sh
fi
