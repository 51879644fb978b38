#!/usr/bin/env bash
# Makes the release package of the Windows module.
#
#   scripts/release.sh [--out DIR] [--check-reproducible]
#                      [--sign CERT KEY | --sign-pkcs12 FILE]
#                      [--pass-file FILE] [--timestamp URL]
#
# DIR (dist/ of the checkout unless given) receives
#   LimeSifter-<version>-win32.zip  LimeSifter.dll (stripped), guide.html,
#                                   guide.md with its pictures in images/,
#                                   LICENSE, README-ja.txt (code page 932,
#                                   CRLF), BUILDINFO (what built it: the
#                                   Debian release, the versions of the
#                                   MinGW-w64 compiler, binutils and runtime)
#                                   and SHA256SUMS of the others;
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
# --sign or --sign-pkcs12 signs LimeSifter.dll (Authenticode, SHA-256) before
# SHA256SUMS and the zip are made; the debugging file is not signed (its
# checksum in the DLL is over the debugging file, so it still matches). The
# signing time is SOURCE_DATE_EPOCH: the same key gives the same bytes too,
# unless --timestamp has a server countersign the signature. Files that are
# missing, unreadable or of the wrong kind are refused before anything is
# built; a run that fails leaves DIR as it was.
#
# What it needs comes from scripts/install-deps.sh release.
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
case "${1-}" in
  -h|--help) print_help "$0"; exit 0 ;;
esac

die() { echo "release: $*" >&2; exit 1; }

usage() {
  cat <<'USAGE'
usage: scripts/release.sh [--out DIR] [--check-reproducible]
                          [--sign CERT KEY | --sign-pkcs12 FILE]
                          [--pass-file FILE] [--timestamp URL]

  --out DIR             where the package goes (dist/ of the checkout)
  --check-reproducible  build twice in two folders and compare the bytes
  --sign CERT KEY       sign LimeSifter.dll (Authenticode, SHA-256) with the
                        PEM certificate CERT (the certificates of its chain
                        may follow it in the file) and the PEM private key KEY
  --sign-pkcs12 FILE    the same with the certificate, chain and key of a
                        PKCS#12 file
  --pass-file FILE      the pass phrase of the key is the first line of FILE
                        (never give it on the command line)
  --timestamp URL       have the signature timestamped by the RFC 3161 server
                        at URL (none unless given)
  --help                this text
USAGE
}

# A mistake in how the script was called: nothing is built.
usage_error() {
  echo "release: $*" >&2
  echo "release: scripts/release.sh --help shows the options" >&2
  exit 2
}

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist
check_reproducible=false
cert= key= pkcs12= pass_file= timestamp_url=
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || usage_error "--out needs a folder"; out=$2; shift 2 ;;
    --check-reproducible) check_reproducible=true; shift ;;
    --sign)
      [ $# -ge 3 ] && [[ $2 != --* && $3 != --* ]] ||
        usage_error "--sign needs a certificate and a key"
      [ -z "$cert$pkcs12" ] || usage_error "one --sign or --sign-pkcs12 only"
      cert=$2 key=$3
      shift 3 ;;
    --sign-pkcs12)
      [ $# -ge 2 ] || usage_error "--sign-pkcs12 needs a file"
      [ -z "$cert$pkcs12" ] || usage_error "one --sign or --sign-pkcs12 only"
      pkcs12=$2
      shift 2 ;;
    --pass-file)
      [ $# -ge 2 ] || usage_error "--pass-file needs a file"
      pass_file=$2
      shift 2 ;;
    --timestamp)
      [ $# -ge 2 ] || usage_error "--timestamp needs a URL"
      timestamp_url=$2
      shift 2 ;;
    --help) usage; exit 0 ;;
    *) usage_error "unknown argument: $1" ;;
  esac
done

signing=false
[ -n "$cert$pkcs12" ] && signing=true
if ! $signing; then
  [ -z "$pass_file" ] || usage_error "--pass-file is for --sign or --sign-pkcs12"
  [ -z "$timestamp_url" ] ||
    usage_error "--timestamp is for --sign or --sign-pkcs12"
fi
case "$timestamp_url" in
  '' | http://?* | https://?*) ;;
  *) usage_error "--timestamp $timestamp_url: not an http:// or https:// URL" ;;
esac

# readable OPTION FILE [any]: FILE exists, can be read and is a file (of any
# kind but a folder with "any": a pipe may give the pass phrase).
readable() {
  [ -e "$2" ] || usage_error "$1 $2: no such file"
  if [ "${3-}" = any ]; then
    [ ! -d "$2" ] || usage_error "$1 $2: a folder, not a file"
  else
    [ -f "$2" ] || usage_error "$1 $2: not a regular file"
  fi
  { : <"$2"; } 2>/dev/null || usage_error "$1 $2: cannot be read"
}
if [ -n "$cert" ]; then
  readable --sign "$cert"
  readable --sign "$key"
fi
[ -z "$pkcs12" ] || readable --sign-pkcs12 "$pkcs12"
pass=
if [ -n "$pass_file" ]; then
  readable --pass-file "$pass_file" any
  # Read once: the tools are handed it through a pipe, never an argument.
  IFS= read -r pass <"$pass_file" || [ -n "$pass" ] ||
    usage_error "--pass-file $pass_file: empty"
fi

"$root/scripts/install-deps.sh" release

# with_pass COMMAND...: runs COMMAND with the pass phrase readable on
# descriptor 3 (nothing there without --pass-file), never from the terminal.
with_pass() {
  "$@" 3< <(printf '%s' "$pass") </dev/null
}

# The certificate and key are opened before the build, so that a wrong file
# or pass phrase is told at once. Sets signer: the certificate's subject and
# fingerprint.
if $signing; then
  passin=(-passin pass:)
  [ -z "$pass" ] || passin=(-passin fd:3)
  if [ -n "$cert" ]; then
    cert_key=$(openssl x509 -in "$cert" -noout -pubkey 2>/dev/null) ||
      usage_error "--sign $cert: not a PEM certificate"
    key_key=$(with_pass openssl pkey -in "$key" "${passin[@]}" -pubout \
      2>/dev/null) ||
      usage_error "--sign $key: not a PEM private key, or its pass phrase" \
        "is wrong or missing (--pass-file)"
    [ "$cert_key" = "$key_key" ] ||
      usage_error "--sign $key: not the key of the certificate $cert"
    leaf=$(openssl x509 -in "$cert")
  else
    # Files of older tools encrypt with ciphers of OpenSSL's legacy provider.
    leaf=$(with_pass openssl pkcs12 -in "$pkcs12" "${passin[@]}" -nokeys \
        -clcerts 2>/dev/null ||
      with_pass openssl pkcs12 -legacy -in "$pkcs12" "${passin[@]}" -nokeys \
        -clcerts 2>/dev/null) ||
      usage_error "--sign-pkcs12 $pkcs12: not a PKCS#12 file, or its pass" \
        "phrase is wrong or missing (--pass-file)"
    openssl x509 -noout <<<"$leaf" 2>/dev/null ||
      usage_error "--sign-pkcs12 $pkcs12: holds no certificate of a key"
  fi
  signer="$(openssl x509 -noout -subject -nameopt RFC2253 <<<"$leaf" |
    sed 's/^subject=//') (certificate SHA-256 $(openssl x509 -noout \
    -fingerprint -sha256 <<<"$leaf" | sed 's/.*=//'))"
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)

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

# sign_dll IN OUT LOG: OUT is IN signed with SHA-256, at SOURCE_DATE_EPOCH's
# time unless a timestamp server gives it.
sign_dll() {
  local args=(sign -h sha256 -time "$SOURCE_DATE_EPOCH")
  if [ -n "$pkcs12" ]; then
    args+=(-pkcs12 "$pkcs12")
  else
    args+=(-certs "$cert" -key "$key")
  fi
  [ -z "$pass" ] || args+=(-readpass /dev/fd/3)
  [ -z "$timestamp_url" ] || args+=(-ts "$timestamp_url")
  with_pass run "$3" osslsigncode "${args[@]}" -in "$1" -out "$2"
}

# The version of Debian package $1, or why there is none.
package_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "(not installed)"
}

# BUILDINFO of version $1 to file $2: what the package was made of and on
# what system, so that a user's report can be matched with a compiler.
write_buildinfo() {
  local release changes=
  release=$(. /etc/os-release && echo "$PRETTY_NAME") ||
    die "no /etc/os-release: the system that builds cannot be recorded"
  [ -z "$(git -C "$root" status --porcelain --untracked-files=normal)" ] ||
    changes=" (with changes not committed)"
  {
    echo "LimeSifter $1, commit $(git -C "$root" rev-parse HEAD)$changes"
    echo "built on: $release, Debian $(cat /etc/debian_version)"
    echo "compiler: $("$mingw-g++-win32" --version | head -n 1)"
    echo "linker: $("$mingw-ld" --version | head -n 1)"
    local package
    for package in g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32-runtime \
        binutils-mingw-w64-i686 mingw-w64-i686-dev; do
      echo "package: $package $(package_version "$package")"
    done
  } >"$2"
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
  # holds them; $dir/$dll_name is kept as it is before signing.
  "$mingw-objcopy" --only-keep-debug "$build/$dll_name" "$dir/$debug_name"
  "$mingw-strip" --strip-all -o "$dir/$dll_name" "$build/$dll_name"
  (cd "$dir" && "$mingw-objcopy" --add-gnu-debuglink="$debug_name" \
    "$dll_name")
  # Even-sized, so that every reader of the checksum agrees on it.
  python3 "$src/scripts/lib/pe_even_size.py" "$dir/$dll_name"
  # No folder of this build in either, not even as part of a symbol's name.
  local file
  for file in "$dir/$dll_name" "$dir/$debug_name"; do
    if grep -aqE 'limesifter[-_]release' "$file"; then
      die "$(basename "$file") holds a path of the build ($work)"
    fi
  done
  if $signing; then
    sign_dll "$dir/$dll_name" "$package/$dll_name" "$dir/sign.log"
  else
    cp "$dir/$dll_name" "$package/$dll_name"
  fi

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
  write_buildinfo "$version" "$package/BUILDINFO"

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
  # The DLL before signing; a timestamp is the server's, different each time,
  # so with one the signed DLL, its checksum and the zip are not compared,
  # every other file of the package is.
  compared=("$debug_name" "$dll_name")
  if [ -z "$timestamp_url" ]; then
    compared+=("$zip_name")
  else
    mapfile -t -O ${#compared[@]} compared < <(cd "$work/first" &&
      find package -type f ! -name "$dll_name" ! -name SHA256SUMS | LC_ALL=C sort)
  fi
  for file in "${compared[@]}"; do
    cmp "$work/first/$file" "$work/second/elsewhere/$file" ||
      die "not reproducible: $file differs between two builds"
  done
  if [ -z "$timestamp_url" ]; then
    echo "release: reproducible: two builds in two folders are byte for byte" \
      "the same ($zip_name, $debug_name)"
  else
    echo "release: reproducible: two builds in two folders are byte for byte" \
      "the same ($debug_name, $dll_name before signing, the package's other" \
      "files; the timestamped signatures differ)"
  fi
fi

# Both files are copied in under other names before either is renamed: a
# failure on the way leaves DIR as it was (the copies go at exit).
trap 'rm -rf "$work" "$out/.$zip_name.part" "$out/.$debug_name.part"' EXIT
for file in "$zip_name" "$debug_name"; do
  cp "$work/first/$file" "$out/.$file.part"
done
for file in "$zip_name" "$debug_name"; do
  mv "$out/.$file.part" "$out/$file"
done
echo "release: $out/$zip_name (commit $commit)"
echo "release: $dll_name $(stat -c %s "$work/first/package/$dll_name") bytes," \
  "$debug_name $(stat -c %s "$out/$debug_name") bytes"
if $signing; then
  stamp="no timestamp"
  [ -z "$timestamp_url" ] || stamp="timestamp from $timestamp_url"
  echo "release: $dll_name signed (SHA-256) by $signer; $stamp"
fi
unzip -l "$out/$zip_name"
