#!/usr/bin/env bash
# Makes the release package of the Windows module.
#
#   scripts/release.sh [--out DIR] [--check-reproducible]
#
# DIR (dist/ of the checkout unless given) receives
#   LimeSifter-<version>-win32.zip  LimeSifter.dll (stripped), guide.html,
#                                   guide.md with its pictures in images/,
#                                   LICENSE, README-ja.txt (code page 932,
#                                   CRLF) and SHA256SUMS of the others;
#   LimeSifter.dll.debug            the module's debugging information, which
#                                   the shipped DLL names (.gnu_debuglink).
# <version> is project()'s in CMakeLists.txt, the one the module's version
# resource carries.
#
# The package is built from a copy of the checkout's files (those git tracks
# and new ones it does not ignore) in a temporary folder, with
# SOURCE_DATE_EPOCH the time of the last commit unless it is set: the same
# files give the same bytes in any folder. --check-reproducible builds the
# package twice, in two different folders, and fails unless both are the same
# byte for byte. CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
#
# What it needs comes from scripts/install-deps.sh release.
set -euo pipefail
case "${1-}" in
  -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
esac

die() { echo "release: $*" >&2; exit 1; }

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist
check_reproducible=false
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || die "--out needs a folder"; out=$2; shift 2 ;;
    --check-reproducible) check_reproducible=true; shift ;;
    *) echo "usage: $0 [--out DIR] [--check-reproducible]" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$root/scripts/install-deps.sh" release

git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  die "$root is not a git checkout"
commit=$(git -C "$root" rev-parse --short HEAD)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
fi
if [ -n "$(git -C "$root" status --porcelain --untracked-files=normal)" ]; then
  echo "release: the checkout differs from commit $commit; the package is" \
    "made of its files as they are" >&2
fi

# Nothing of this machine's settings in the package: times in UTC, one
# locale, files readable by all.
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022

mingw=i686-w64-mingw32
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
dll_name=LimeSifter.dll
debug_name=LimeSifter.dll.debug

work=$(mktemp -d "${TMPDIR:-/tmp}/limesifter-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run LOG COMMAND...: the command's output goes to LOG, shown if it fails.
run() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "failed: $*"
  fi
}

# The checkout's files, as they are, into folder $1.
copy_sources() {
  mkdir -p "$1"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      # A tracked file that was deleted is not part of the package.
      if [ -e "$file" ]; then printf '%s\0' "$file"; fi
    done |
    tar --null --no-recursion -T - -cf -) | tar -C "$1" -xf -
}

# guide.md of folder $1 to file $2, each picture it shows named
# images/<name>; the pictures' paths (from $1) go to file $3, one a line.
copy_guide_markdown() {
  if grep -q '<img' "$1/guide.md"; then
    die "guide.md shows a picture through HTML; only ![...](...) is copied"
  fi
  perl -e '
    my ($in, $out, $list) = @ARGV;
    open(my $fh, "<:raw", $in) or die "$in: $!";
    local $/;
    my $text = <$fh>;
    my (@paths, %seen);
    $text =~ s{(!\[[^\]]*\]\()([^)\s]+)}{
      my ($head, $path) = ($1, $2);
      (my $name = $path) =~ s{.*/}{};
      my $known = $seen{$name};
      die "two pictures named $name\n" if defined $known && $known ne $path;
      push @paths, $path unless defined $known;
      $seen{$name} = $path;
      "${head}images/$name";
    }ge;
    open(my $o, ">:raw", $out) or die "$out: $!";
    print $o $text;
    open(my $l, ">:raw", $list) or die "$list: $!";
    print $l "$_\n" for @paths;
  ' "$1/guide.md" "$2" "$3"
}

# Builds the package in folder $1: $1/<zip> and $1/LimeSifter.dll.debug.
# Sets zip_name.
make_package() {
  local dir=$1
  local src=$dir/src build=$dir/build package=$dir/package
  copy_sources "$src"

  run "$dir/configure.log" cmake -S "$src" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLIMESIFTER_BUILD_TESTS=OFF -DLIMESIFTER_BUILD_HOST=OFF
  run "$dir/build.log" cmake --build "$build" --target LimeSifter \
    --parallel "$jobs"

  local version
  version=$(sed -n 's/^#define LIMESIFTER_VERSION_TEXT "\(.*\)"$/\1/p' \
    "$build/generated/version/limesifter_version.h")
  [ -n "$version" ] || die "no version in the build"
  zip_name=LimeSifter-$version-win32.zip
  local doc
  for doc in docs/ja/readme.txt docs/ja/guide.md; do
    grep -qF "$version" "$src/$doc" ||
      die "$doc does not name version $version"
  done

  mkdir -p "$package/images"
  # The DLL without symbols and debugging information, naming the file that
  # holds them.
  "$mingw-objcopy" --only-keep-debug "$build/$dll_name" "$dir/$debug_name"
  "$mingw-strip" --strip-all -o "$package/$dll_name" "$build/$dll_name"
  (cd "$dir" && "$mingw-objcopy" --add-gnu-debuglink="$debug_name" \
    "$package/$dll_name")
  # No folder of this build in either, not even as part of a symbol's name.
  local file
  for file in "$package/$dll_name" "$dir/$debug_name"; do
    if grep -aqE 'limesifter[-_]release' "$file"; then
      die "$(basename "$file") holds a path of the build ($work)"
    fi
  done

  run "$dir/guide.log" bash "$src/docs/ja/make-html.sh" "$package/guide.html"
  copy_guide_markdown "$src/docs/ja" "$package/guide.md" "$dir/pictures"
  local picture
  while IFS= read -r picture; do
    [ -f "$src/docs/ja/$picture" ] || die "guide.md shows $picture, not there"
    cp "$src/docs/ja/$picture" "$package/images/"
  done <"$dir/pictures"
  rmdir --ignore-fail-on-non-empty "$package/images"

  tr -d '\r' <"$src/docs/ja/readme.txt" | iconv -f UTF-8 -t CP932 |
    perl -pe 's/\n?\z/\r\n/' >"$package/README-ja.txt"
  cp "$src/LICENSE" "$package/LICENSE"

  (cd "$package" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
    xargs -d '\n' sha256sum) >"$dir/SHA256SUMS"
  mv "$dir/SHA256SUMS" "$package/SHA256SUMS"

  # The archive: names sorted, no folder entries, no owner or extra times,
  # every file of the commit's time and the same mode.
  find "$package" -type d -exec chmod 755 {} +
  find "$package" -type f -exec chmod 644 {} +
  find "$package" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$package" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
    zip -X -D -9 -q "$dir/$zip_name" -@)
}

make_package "$work/first"
if $check_reproducible; then
  # Another folder, of another length, for the second build.
  make_package "$work/second/elsewhere"
  for file in "$zip_name" "$debug_name" "package/$dll_name"; do
    cmp "$work/first/$file" "$work/second/elsewhere/$file" ||
      die "not reproducible: $file differs between two builds"
  done
  echo "release: reproducible: two builds in two folders are byte for byte" \
    "the same ($zip_name, $debug_name)"
fi

for file in "$zip_name" "$debug_name"; do
  cp "$work/first/$file" "$out/.$file.part"
  mv "$out/.$file.part" "$out/$file"
done
echo "release: $out/$zip_name (commit $commit)"
echo "release: $dll_name $(stat -c %s "$work/first/package/$dll_name") bytes," \
  "$debug_name $(stat -c %s "$out/$debug_name") bytes"
unzip -l "$out/$zip_name"
