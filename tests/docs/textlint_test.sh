#!/usr/bin/env bash
# The Japanese guide and the release's readme pass textlint with the rules of
# docs/ja/lint/.textlintrc.js (Japanese technical writing). textlint and its
# rules are installed from docs/ja/lint/package-lock.json with `npm ci` into
# WORK (the build tree; its npm cache too), again whenever the lock file
# changes. Without Node.js or npm, or with a Node.js older than textlint
# needs, the test is skipped (status 77), saying why.
#
# Beside the files as they are (which must pass), it lints copies spoiled in
# one way each, which must fail with the rule named, so that a configuration
# that stopped checking would be seen.
#
#   textlint_test.sh LINT_DIR WORK GUIDE README
set -u
lint=$1 work=$2 guide=$3 readme=$4

skip() {
  echo "SKIP: $*"
  exit 77
}
command -v node >/dev/null 2>&1 ||
  skip "no node on PATH: textlint needs Node.js (Debian package nodejs) and npm"
command -v npm >/dev/null 2>&1 ||
  skip "no npm on PATH: textlint is installed with npm (Debian package npm)"
# The lowest Node.js that the locked textlint accepts, from the lock file.
need=$(node -e '
  const lock = require(process.argv[1]);
  const engines = (lock.packages["node_modules/textlint"] || {}).engines || {};
  const m = /^>=\s*(\d+)\.(\d+)\.(\d+)$/.exec(engines.node || "");
  if (!m) { console.error("no engines.node of textlint in the lock file"); process.exit(1); }
  const want = m.slice(1).map(Number);
  const have = process.versions.node.split(".").map(Number);
  let older = false;
  for (let i = 0; i < 3; i++) if (have[i] !== want[i]) { older = have[i] < want[i]; break; }
  console.log((older ? "older " : "ok ") + want.join("."));
' "$lint/package-lock.json") || { echo "FAIL cannot read $lint/package-lock.json"; exit 1; }
case $need in
  older\ *) skip "Node.js $(node --version) is older than ${need#older } that the locked textlint needs" ;;
esac

mkdir -p "$work" || { echo "FAIL cannot make $work"; exit 1; }
# npm keeps its cache and logs in the build tree, and asks nothing of the
# registry but the packages.
export npm_config_cache=$work/npm-cache
export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
if ! cmp -s "$lint/package-lock.json" "$work/installed-package-lock.json" ||
   ! cmp -s "$lint/package.json" "$work/installed-package.json" ||
   [ ! -d "$work/node_modules" ]; then
  rm -f "$work/installed-package-lock.json" "$work/installed-package.json"
  cp "$lint/package.json" "$lint/package-lock.json" "$work/" || exit 1
  echo "npm ci in $work"
  if ! (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund \
          --loglevel=error) >"$work/npm-ci.log" 2>&1; then
    echo "FAIL npm ci did not install textlint (log: $work/npm-ci.log)"
    tail -n 20 "$work/npm-ci.log"
    exit 1
  fi
  cp "$lint/package-lock.json" "$work/installed-package-lock.json"
  cp "$lint/package.json" "$work/installed-package.json"
fi

# lint FILE...: textlint over the files, output in $work/lint.out.
lint() {
  NODE_PATH=$work/node_modules node "$lint/lint.js" "$@" >"$work/lint.out" 2>&1
}

passed=0 failed=0
if lint "$guide" "$readme"; then
  echo "ok   the guide and the readme pass textlint"
  passed=$((passed + 1))
else
  echo "FAIL textlint finds in the guide or the readme:"
  cat "$work/lint.out"
  failed=$((failed + 1))
fi

# name | guide or readme | the rule that must find it | Perl substitution
cases=(
  'readme-paragraph-without-period|readme|ja-no-mixed-period|s/元の文書は変更しません。/元の文書は変更しません/'
  'readme-heading-with-period|readme|no-period-in-heading|s/^■ ライセンス$/■ ライセンス。/m'
  'faq-heading-with-period|guide|no-period-in-heading|s/^(### 実行を取り消せますか)$/$1。/m'
  'list-item-in-dearu|guide|no-mix-dearu-desumasu|s/^(- 目印の付箋が 1 枚もない文書からは、抽出文書は作られ)ません。/$1ないのである。/m'
  'doubled-particle|guide|no-doubled-joshi|s/元の文書は読み取るだけです。変更や上書き保存はしません。/元の文書は読み取るだけで、変更も保存もしません。/'
)
mkdir -p "$work/cases"
for entry in "${cases[@]}"; do
  IFS='|' read -r name which rule edit <<<"$entry"
  if [ "$which" = guide ]; then original=$guide; else original=$readme; fi
  copy=$work/cases/$name.${original##*.}
  perl -CSD -Mutf8 -0777 -pe "$edit" "$original" >"$copy"
  # An edit that matched nothing would lint the file as it is.
  if cmp -s "$original" "$copy"; then
    echo "FAIL $name: the edit changed nothing"
    failed=$((failed + 1))
    continue
  fi
  if lint "$copy"; then
    echo "FAIL $name: textlint passed it"
    failed=$((failed + 1))
  elif ! grep -q -- "$rule" "$work/lint.out"; then
    echo "FAIL $name: textlint failed, but not with $rule:"
    cat "$work/lint.out"
    failed=$((failed + 1))
  else
    echo "ok   $name: found by $rule"
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
