# The checks of a release package, for the release tests to source.
#
#   check NAME COMMAND...      counts COMMAND's success as passed, else
#                              failed; returns COMMAND's success
#   check_package ROOT ZIP DEBUG FILES
#                              the checks of the package ZIP and its
#                              debugging file DEBUG, ZIP opened into FILES,
#                              for the checkout ROOT
#
# check_package checks that the zip holds exactly the package's files, that
# README-ja.txt is docs/ja/readme.txt in code page 932 with CRLF, that
# BUILDINFO names this system's Debian release, compiler and packages, that
# SHA256SUMS verifies every other file (the DLL as shipped, signed or not),
# that the guide's pictures are inside both guides, that the DLL is
# stripped, even-sized with a checksum osslsigncode agrees with, names its
# debugging file with that file's checksum, holds no
# folder of the build machine and no copy of the dialog's template, and is
# within the size bound (its signature, if any, included).

mingw=i686-w64-mingw32
size_bound=250000  # bytes of the shipped DLL

passed=0 failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    failed=$((failed + 1))
    return 1
  fi
}

check_package() {
  local root=$1 zip=$2 debug=$3 files=$4
  rm -rf "$files"
  mkdir -p "$files"
  if ! unzip -q "$zip" -d "$files"; then
    check "zip-opens" false
    return
  fi

  # The guide's pictures, as guide.md names them.
  pictures() {
    grep -oE '!\[[^]]*\]\([^) ]+' "$root/docs/ja/guide.md" | sed 's/.*(//' |
      sed 's|.*/||' | LC_ALL=C sort -u
  }

  holds_exactly_the_package() {
    local expected
    expected=$({
      printf '%s\n' BUILDINFO LICENSE LimeSifter.dll README-ja.txt SHA256SUMS \
        guide.html guide.md
      pictures | sed 's|^|images/|'
    } | LC_ALL=C sort)
    diff <(echo "$expected") <(unzip -Z1 "$zip" | LC_ALL=C sort)
  }
  check "holds-exactly-the-package" holds_exactly_the_package

  readme_is_cp932_of_the_source() {
    iconv -f CP932 -t UTF-8 "$files/README-ja.txt" | tr -d '\r' |
      cmp - <(tr -d '\r' <"$root/docs/ja/readme.txt")
  }
  check "readme-is-cp932-of-docs-ja-readme" readme_is_cp932_of_the_source

  # Every line, the last one too, ends in CR LF; no CR stands elsewhere.
  readme_has_crlf_lines() {
    local file=$files/README-ja.txt
    [ -s "$file" ] &&
      perl -ne 'BEGIN { $bad = 0 } $bad = 1 unless /\A[^\r\n]*\r\n\z/;
                END { exit $bad }' "$file"
  }
  check "readme-has-crlf-lines" readme_has_crlf_lines

  sums_verify_every_other_file() {
    (cd "$files" && sha256sum --check --strict --quiet SHA256SUMS) || return 1
    diff <(sed 's/^[0-9a-f]\{64\}  //' "$files/SHA256SUMS" | LC_ALL=C sort) \
      <(unzip -Z1 "$zip" | grep -vx SHA256SUMS | LC_ALL=C sort)
  }
  check "sha256sums-verify-every-other-file" sums_verify_every_other_file

  # BUILDINFO tells this system: its Debian release, the compiler and linker
  # as they name themselves, the packages' versions as dpkg has them, the
  # checkout's commit.
  buildinfo_tells_this_system() {
    local info=$files/BUILDINFO release package
    release=$(. /etc/os-release && echo "$PRETTY_NAME") || return 1
    grep -qxF "built on: $release, Debian $(cat /etc/debian_version)" "$info" &&
      grep -qxF "compiler: $("$mingw-g++-win32" --version | head -n 1)" "$info" &&
      grep -qxF "linker: $("$mingw-ld" --version | head -n 1)" "$info" &&
      grep -qE "^LimeSifter [^ ]+, commit $(git -C "$root" rev-parse HEAD)( |\$)" \
        "$info" || return 1
    for package in g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32-runtime \
        binutils-mingw-w64-i686 mingw-w64-i686-dev; do
      grep -qxF "package: $package $(dpkg-query -W -f='${Version}' "$package")" \
        "$info" || { echo "BUILDINFO: no version of $package"; return 1; }
    done
    [ "$(wc -l <"$info")" = 8 ]
  }
  check "buildinfo-tells-this-system" buildinfo_tells_this_system

  # The page carries its pictures and its style sheet: nothing it loads is a
  # file beside it.
  html_is_self_contained() {
    local page=$files/guide.html
    grep -q '<img ' "$page" &&
      ! grep -oE '<img [^>]*src="[^"]*"' "$page" | grep -v 'src="data:' &&
      ! grep -qiE '<link [^>]*rel="stylesheet"' "$page"
  }
  check "guide-html-is-self-contained" html_is_self_contained

  markdown_pictures_are_in_the_zip() {
    local path missing=0 count=0
    while IFS= read -r path; do
      count=$((count + 1))
      [ -f "$files/$path" ] || { echo "guide.md shows $path, not in the zip"; missing=1; }
    done < <(grep -oE '!\[[^]]*\]\([^) ]+' "$files/guide.md" | sed 's/.*(//')
    [ "$count" -gt 0 ] && [ "$missing" = 0 ] &&
      [ "$count" = "$(grep -oE '!\[[^]]*\]\(' "$root/docs/ja/guide.md" | wc -l)" ]
  }
  check "guide-md-pictures-are-in-the-zip" markdown_pictures_are_in_the_zip

  local dll=$files/LimeSifter.dll
  check "dll-has-no-debugging-sections" \
    bash -c "! '$mingw-objdump' -h '$dll' | grep -qE ' \\.(debug|zdebug)'"
  check "dll-has-no-symbols" \
    bash -c "'$mingw-objdump' -t '$dll' | grep -q '^SYMBOL TABLE' &&
             ! '$mingw-objdump' -t '$dll' | grep -q '^\['"
  check "debugging-file-has-the-debugging-sections" \
    bash -c "'$mingw-objdump' -h '$debug' | grep -q ' \\.debug_info'"

  # .gnu_debuglink: the file's name, zero bytes to a multiple of four, and the
  # CRC-32 of that file (little-endian); gzip's trailer holds the same CRC-32.
  debuglink_names_the_debugging_file() {
    local scratch crc
    scratch=$(mktemp -d) || return 1
    # objcopy writes a copy of the DLL too; it goes with the scratch folder.
    "$mingw-objcopy" --dump-section ".gnu_debuglink=$scratch/link" "$dll" \
        "$scratch/copy.dll" &&
      [ "$(head -c 21 "$scratch/link" | tr '\0' '|')" = "LimeSifter.dll.debug|" ] &&
      [ "$(stat -c %s "$scratch/link")" = 28 ] &&
      crc=$(gzip -c <"$debug" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n') &&
      [ "$(tail -c 4 "$scratch/link" | od -An -tx1 | tr -d ' \n')" = "$crc" ]
    local result=$?
    rm -rf "$scratch"
    return $result
  }
  check "debuglink-names-the-debugging-file" debuglink_names_the_debugging_file

  # An odd-sized image has readers of its checksum disagree: osslsigncode
  # adds the size rounded down to even, the linker and Windows do not.
  check "dll-is-even-sized" test $(($(stat -c %s "$dll") % 2)) = 0
  checksum_agrees() {
    local said
    said=$(osslsigncode verify -in "$dll" 2>&1 | grep -i 'checksum')
    grep -q 'PE checksum' <<<"$said" && ! grep -qi 'invalid' <<<"$said"
  }
  check "dll-pe-checksum-agrees" checksum_agrees
  check "dll-within-the-size-bound" test "$(stat -c %s "$dll")" -le "$size_bound"
  echo "     LimeSifter.dll: $(stat -c %s "$dll") bytes (bound $size_bound)"

  # No folder of this machine: neither the checkout's nor a temporary one.
  check "dll-names-no-folder-of-the-build" \
    bash -c "! '$mingw-strings' -a '$dll' | grep -qF -e '$root' -e '${TMPDIR:-/tmp}/'"

  # The template is in the resources (UTF-16), never as the terminal's data.
  check "dialog-template-only-in-the-resources" \
    bash -c "'$mingw-strings' -a -e l '$dll' | grep -qF 'LimeSifter ver. 1.2.1' &&
             ! '$mingw-strings' -a '$dll' | grep -qF 'LimeSifter ver.'"
}
