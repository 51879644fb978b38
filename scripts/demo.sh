#!/usr/bin/env bash
# Builds the native plug-in and its host, writes the sample documents, runs
# the command over them and shows what it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native

bin=build/native
demo=build/demo
rm -rf "$demo"
export LIMESIFTER_REGISTRY="$PWD/$demo/registry.sqlite3"

step() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

step "Sample documents"
"$bin/limesifter" sample "$demo"

step "What the host sees"
"$bin/limesifter" commands

step "The source: marked.xdw"
"$bin/limesifter" show "$demo/marked.xdw"

step "Running the command over every sample (no profile yet: markers stay)"
"$bin/limesifter" run "$demo/marked.xdw" "$demo/unmarked.xdw" \
  "$demo/報告書.xdw" "$demo/not-a-document.xdw" "$demo/missing.xdw" || true

step "The result: marked-抽出.xdw (pages 2, 5 and 9)"
"$bin/limesifter" show "$demo/marked-抽出.xdw"

step "The result: 報告書-抽出.xdw"
"$bin/limesifter" show "$demo/報告書-抽出.xdw"

step "Files now in $demo"
ls -1 "$demo"
