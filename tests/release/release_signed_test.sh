#!/usr/bin/env bash
# The signed release: scripts/release.sh --sign and --sign-pkcs12 with a
# throw-away certificate made here, and a timestamp server of this test.
#
#   release_signed_test.sh CHECKOUT SCRATCH_FOLDER VERSION
#
# Each signed package passes the package's checks (package_checks.sh); its
# DLL verifies with the throw-away certificate as the only trusted CA and
# not with another, is signed by that certificate with SHA-256, timestamped
# exactly when a server was given, is the unsigned release's DLL with a
# signature added, and fails to verify once a byte of it is changed. A key
# with a pass phrase signs the same bytes as the same key without one; the
# same key signs the same bytes in two folders. Files that are missing,
# unreadable or wrong are refused before anything is built (status 2), and a
# signing that fails leaves the output folder as it was.
#
# The packages are built at the same time, each into a folder of its own
# with the build jobs CMAKE_BUILD_PARALLEL_LEVEL gives (the test gives one):
# seven builds one after another were most of the test's time. Their checks
# follow in order.
set -uo pipefail

root=$1 scratch=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/package_checks.sh"

release=$root/scripts/release.sh
zip_name=LimeSifter-$version-win32.zip
debug_name=LimeSifter.dll.debug

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
  exit
}

rm -rf "$scratch"
mkdir -p "$scratch/keys" "$scratch/tsa"
# openssl and osslsigncode come with the release's packages.
"$root/scripts/install-deps.sh" release >/dev/null || {
  check "release-dependencies-installed" false
  finish
}

# The throw-away material: a code-signing certificate and its key (also
# encrypted, and as PKCS#12 with the same pass phrase), another certificate
# with another key, and the timestamp server's certificate and key.
keys=$scratch/keys
make_keys() {
  cd "$keys" &&
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout key.pem \
      -out cert.pem -subj "/CN=LimeSifter test signer" \
      -addext "keyUsage=critical,digitalSignature" \
      -addext "extendedKeyUsage=codeSigning" &&
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout other.key \
      -out other.pem -subj "/CN=Another signer" \
      -addext "extendedKeyUsage=codeSigning" &&
    printf 'pass phrase of the test\n' >pass &&
    printf 'another pass phrase\n' >wrong-pass &&
    openssl pkey -in key.pem -aes-256-cbc -passout file:pass -out encrypted.key &&
    openssl pkcs12 -export -in cert.pem -inkey key.pem -passout file:pass \
      -out signer.p12 &&
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout ../tsa/tsa.key \
      -out ../tsa/tsa.pem -subj "/CN=LimeSifter test timestamps" \
      -addext "extendedKeyUsage=critical,timeStamping" &&
    mkdir folder
} >"$scratch/keys.log" 2>&1
if ! (make_keys); then
  cat "$scratch/keys.log"
  check "throw-away-certificates-made" false
  finish
fi

cat >"$scratch/tsa/tsa.cnf" <<'EOF'
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = ./serial
signer_cert = ./tsa.pem
signer_key = ./tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
echo 01 >"$scratch/tsa/serial"
(cd "$scratch/tsa" && exec perl "$here/timestamp_server.pl" port tsa.cnf) \
  2>"$scratch/tsa/server.log" &
server=$!
declare -A started=()
trap 'kill "$server" "${started[@]}" 2>/dev/null' EXIT
for _ in $(seq 100); do
  [ -s "$scratch/tsa/port" ] && break
  sleep 0.1
done
if ! [ -s "$scratch/tsa/port" ]; then
  cat "$scratch/tsa/server.log"
  check "timestamp-server-listens" false
  finish
fi
tsa_url=http://127.0.0.1:$(cat "$scratch/tsa/port")/

# start NAME ARGUMENTS...: the release into $scratch/NAME, run in the keys'
# folder, its output in NAME.log, started in the background; finished NAME
# waits for it and answers its success, showing the end of its output if
# it failed.
start() {
  local name=$1
  shift
  (cd "$keys" && exec "$release" --out "$scratch/$name" "$@") \
    >"$scratch/$name.log" 2>&1 &
  started[$name]=$!
}
finished() {
  wait "${started[$1]}" || {
    tail -n 30 "$scratch/$1.log"
    return 1
  }
}

# name|arguments|timestamped: the same key, as PEM, encrypted and in PKCS#12.
signings=(
  "pem|--check-reproducible --sign cert.pem key.pem|no"
  "encrypted-pem|--sign cert.pem encrypted.key --pass-file pass|no"
  "pkcs12-timestamped|--check-reproducible --sign-pkcs12 signer.p12 --pass-file pass --timestamp $tsa_url|yes"
)

# The server refuses: the signing fails after the build, and the package of
# an earlier run must stay as it was, with nothing beside it.
start_failed_signing() {
  local folder=$scratch/failed
  rm -rf "$folder" "$folder.earlier"
  mkdir -p "$folder" "$folder.earlier"
  echo "an earlier package" >"$folder.earlier/$zip_name"
  echo "its debugging file" >"$folder.earlier/$debug_name"
  cp "$folder.earlier/$zip_name" "$folder.earlier/$debug_name" "$folder/"
  "$release" --out "$folder" --sign "$keys/cert.pem" "$keys/key.pem" \
    --timestamp "${tsa_url}refuse" >"$folder.log" 2>&1 &
  started[failed]=$!
}

start unsigned
for case in "${signings[@]}"; do
  IFS='|' read -r name arguments stamp <<<"$case"
  read -r -a arguments <<<"$arguments"
  start "$name" "${arguments[@]}"
done
start_failed_signing

# --help: the options, status 0.
help_names_the_options() {
  local text option
  text=$("$release" --help) || return 1
  for option in --out --check-reproducible --sign --sign-pkcs12 --pass-file \
      --timestamp; do
    grep -qe "$option " <<<"$text" || { echo "--help: no $option"; return 1; }
  done
}
check "help-names-the-options" help_names_the_options

# Refused before anything is built: status 2, a line saying why, and no
# output folder made. The files are named from the keys' folder, where the
# release runs.
refusals=(
  "no-key|--sign cert.pem"
  "missing-certificate|--sign missing.pem key.pem"
  "missing-key|--sign cert.pem missing.key"
  "certificate-a-folder|--sign folder key.pem"
  "key-as-certificate|--sign key.pem key.pem"
  "key-of-another-certificate|--sign cert.pem other.key"
  "encrypted-key-without-pass-phrase|--sign cert.pem encrypted.key"
  "encrypted-key-wrong-pass-phrase|--sign cert.pem encrypted.key --pass-file wrong-pass"
  "missing-pass-file|--sign cert.pem encrypted.key --pass-file missing"
  "pass-file-a-folder|--sign cert.pem encrypted.key --pass-file folder"
  "missing-pkcs12|--sign-pkcs12 missing.p12"
  "pkcs12-without-pass-phrase|--sign-pkcs12 signer.p12"
  "pkcs12-wrong-pass-phrase|--sign-pkcs12 signer.p12 --pass-file wrong-pass"
  "certificate-as-pkcs12|--sign-pkcs12 cert.pem"
  "two-signers|--sign cert.pem key.pem --sign-pkcs12 signer.p12"
  "timestamp-without-signing|--timestamp $tsa_url"
  "pass-file-without-signing|--pass-file pass"
  "timestamp-not-http|--sign cert.pem key.pem --timestamp ftp://127.0.0.1/"
)
cp "$keys/key.pem" "$keys/unreadable.key"
chmod 000 "$keys/unreadable.key"
# Root reads it all the same: the case is only for other users.
if ! { : <"$keys/unreadable.key"; } 2>/dev/null; then
  refusals+=("unreadable-key|--sign cert.pem unreadable.key")
else
  echo "skip refused-unreadable-key (this user reads any file)"
fi

refused() {
  local folder=$scratch/refused status arguments
  read -r -a arguments <<<"$1"
  (cd "$keys" && "$release" "${arguments[@]}" --out "$folder") \
    >"$scratch/refused.log" 2>&1
  status=$?
  if [ "$status" != 2 ] || ! grep -q '^release: ' "$scratch/refused.log" ||
      [ -e "$folder" ]; then
    echo "status $status; output:"
    cat "$scratch/refused.log"
    rm -rf "$folder"
    return 1
  fi
  head -n 1 "$scratch/refused.log" | sed 's/^/     /'
}
for case in "${refusals[@]}"; do
  check "refused-${case%%|*}" refused "${case#*|}"
done
# Nobody can copy it, rm -rf can.
rm -f "$keys/unreadable.key"

# The unsigned release, to compare with.
if ! check "unsigned-release" finished unsigned; then
  finish
fi
unsigned=$scratch/unsigned/files/LimeSifter.dll
mkdir -p "$scratch/unsigned/files"
unzip -q "$scratch/unsigned/$zip_name" LimeSifter.dll -d "$scratch/unsigned/files"

verifies_with() {  # CA DLL
  osslsigncode verify -CAfile "$1" -TSA-CAfile "$scratch/tsa/tsa.pem" \
    -in "$2" >"$2.verify.log" 2>&1
}
does_not_verify_with() { ! verifies_with "$@"; }

# The signature's structure (openssl asn1parse), or a failure.
signature_structure() {
  rm -f "$1.p7"
  osslsigncode extract-signature -pem -in "$1" -out "$1.p7" >/dev/null &&
    openssl asn1parse -in "$1.p7"
}

signed_by_the_certificate_with_sha256() {
  local structure
  structure=$(signature_structure "$1") || return 1
  # The first of the signature's certificates is the signer's.
  [ "$(openssl pkcs7 -in "$1.p7" -print_certs | openssl x509 -noout \
        -fingerprint -sha256)" = \
    "$(openssl x509 -in "$keys/cert.pem" -noout -fingerprint -sha256)" ] ||
    { echo "the signer is not the throw-away certificate"; return 1; }
  # Digests: SHA-256 alone, the file's and the signed attributes'.
  grep -q 'OBJECT *:sha256$' <<<"$structure" &&
    ! grep -qE 'OBJECT *:(md5|sha1|sha224|sha384|sha512)$' <<<"$structure" ||
    { echo "digests other than SHA-256 alone"; return 1; }
}

# The RFC 3161 countersignature is the attribute 1.3.6.1.4.1.311.3.3.1.
timestamp_attribute='OBJECT *:1\.3\.6\.1\.4\.1\.311\.3\.3\.1$'
timestamped() {
  local structure
  structure=$(signature_structure "$1") &&
    grep -q "$timestamp_attribute" <<<"$structure"
}
not_timestamped() {
  local structure
  structure=$(signature_structure "$1") &&
    ! grep -q "$timestamp_attribute" <<<"$structure"
}

# A byte in the middle of the image, changed.
tampered_fails() {
  local copy=$1.tampered
  cp "$1" "$copy" &&
    perl -e 'open(my $f, "+<:raw", $ARGV[0]) or die; my $at = (-s $f) >> 1;
             seek($f, $at, 0); read($f, my $b, 1); seek($f, $at, 0);
             print $f chr(ord($b) ^ 0xff); close $f or die' "$copy" &&
    ! cmp -s "$1" "$copy" &&
    does_not_verify_with "$keys/cert.pem" "$copy"
}

for case in "${signings[@]}"; do
  IFS='|' read -r name arguments stamp <<<"$case"
  out=$scratch/$name
  check "signed-release-$name" finished "$name" || continue
  echo "     the package signed as $name:"
  check_package "$root" "$out/$zip_name" "$out/$debug_name" "$out/files"
  dll=$out/files/LimeSifter.dll
  check "$name-verifies-with-the-certificate-as-ca" \
    verifies_with "$keys/cert.pem" "$dll"
  check "$name-not-with-another-ca" does_not_verify_with "$keys/other.pem" "$dll"
  check "$name-signer-is-the-certificate-with-sha256" \
    signed_by_the_certificate_with_sha256 "$dll"
  if [ "$stamp" = yes ]; then
    check "$name-has-a-timestamp" timestamped "$dll"
  else
    check "$name-has-no-timestamp" not_timestamped "$dll"
  fi
  check "$name-is-the-unsigned-dll-with-a-signature" \
    perl "$here/signature_is_appended.pl" "$dll" "$unsigned"
  check "$name-tampered-fails-verification" tampered_fails "$dll"
done

# What --check-reproducible compared of the signed builds: all of it, or
# all but what holds a timestamp.
check "pem-signed-reproducibly" grep -q \
  "^release: reproducible: .* byte for byte the same ($zip_name, $debug_name)" \
  "$scratch/pem.log"
check "timestamped-reproducible-before-signing" grep -q \
  '^release: reproducible: .* the same (LimeSifter.dll.debug, LimeSifter.dll before signing' \
  "$scratch/pkcs12-timestamped.log"
check "encrypted-key-signs-the-same-bytes" \
  cmp "$scratch/pem/$zip_name" "$scratch/encrypted-pem/$zip_name"

# The refused signing (start_failed_signing) left the folder as it was.
failed_signing_leaves_the_folder() {
  local folder=$scratch/failed
  if wait "${started[failed]}"; then
    echo "the release succeeded"
    return 1
  fi
  grep -q '^release: failed: osslsigncode' "$folder.log" ||
    { cat "$folder.log"; return 1; }
  diff <(ls -A "$folder" | LC_ALL=C sort) \
      <(printf '%s\n' "$zip_name" "$debug_name" | LC_ALL=C sort) &&
    cmp "$folder/$zip_name" "$folder.earlier/$zip_name" &&
    cmp "$folder/$debug_name" "$folder.earlier/$debug_name"
}
check "failed-signing-leaves-the-folder-as-it-was" failed_signing_leaves_the_folder

finish
