#!/usr/bin/env bash
# Runs the README's two commands, scripts/demo.sh and then scripts/test.sh, in
# a minimal Debian of the release given, on a fresh clone of the checkout's
# HEAD: what a newcomer on a fresh machine of that release would see.
#
#   scripts/test-in-chroot.sh SUITE [COMMAND...]
#   scripts/test-in-chroot.sh -h | --help
#
# SUITE is bookworm (or 12) or trixie (or 13). COMMAND, run in the clone in
# place of the two (scripts/test.sh, say), is run as it is given.
#
# Runs as root. The base system (debootstrap --variant=minbase, with git) is
# made once and kept in build/chroot/SUITE of the checkout; one that was not
# finished is made again. What the commands install there with apt-get stays
# too, so that a later run is quicker (rm -rf build/chroot/SUITE starts anew).
# Each run clones the committed HEAD afresh into /root/limesifter (work that
# is not committed is not there), mounts /proc, /sys, /dev, /dev/pts, and a
# tmpfs on /dev/shm, /run and /tmp, runs the commands as root in a clean
# environment, and ends whatever they left running and unmounts everything
# on the way out, however it ends. The clone, its build/ with the logs and
# the Wine prefix in it, stays in the chroot until the next run. Two runs of
# one SUITE wait for each other.
#
# Exit status: the commands' (0 when both passed; a command's 77 becomes 1);
# 77 when the base system cannot be made or used here (not root, no network,
# debootstrap failed), which CI takes as "skipped"; 2 for a usage error.
# DEBIAN_MIRROR changes the mirror (http://deb.debian.org/debian).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"

usage="usage: scripts/test-in-chroot.sh SUITE [COMMAND...] | -h | --help
  SUITE: bookworm (12) or trixie (13)"
case "${1-}" in
  -h|--help) print_help "$0"; exit 0 ;;
  --inside-namespace) inside=true; shift ;;
  '') echo "$usage" >&2; exit 2 ;;
  *) inside=false ;;
esac

case "$1" in
  bookworm|12) suite=bookworm ;;
  trixie|13) suite=trixie ;;
  *) echo "test-in-chroot: unknown SUITE $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
shift

root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build/chroot/$suite
stamp=$dir/.limesifter-base
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
skipped=77

say() { echo "test-in-chroot: $*"; }
skip() { echo "test-in-chroot: $suite skipped: $*" >&2; exit "$skipped"; }

# Mount points under the chroot, deepest first.
mounts_under() {
  findmnt -rn -o TARGET | awk -v d="$1" 'index($0, d "/") == 1 || $0 == d' |
    sort -r
}

# Processes whose root is the chroot (of this mount namespace, that is of
# this run): what the commands left running.
processes_inside() {
  local pid link ns
  ns=$(readlink /proc/self/ns/mnt)
  for pid in /proc/[0-9]*; do
    link=$(readlink "$pid/root" 2>/dev/null) || continue
    [ "$link" = "$dir" ] || continue
    [ "$(readlink "$pid/ns/mnt" 2>/dev/null)" = "$ns" ] || continue
    echo "${pid#/proc/}"
  done
}

if ! $inside; then
  [ "$(id -u)" -eq 0 ] ||
    skip "needs root (debootstrap, chroot and mount)"
  for tool in unshare findmnt flock; do
    command -v "$tool" >/dev/null || skip "no $tool here"
  done
  if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq debootstrap; }; } >/dev/null 2>&1 ||
      skip "debootstrap cannot be installed (no network?)"
  fi

  mkdir -p "$root/build/chroot"
  # One run of a SUITE at a time: they share the chroot.
  exec 9>"$dir.lock"
  if ! flock -n 9; then
    say "waiting for another run of $suite"
    flock 9
  fi

  if [ ! -f "$stamp" ]; then
    # A base that was not finished, or none: made again. Whatever a killed run
    # left mounted there goes first, so that nothing outside is removed.
    mounts_under "$dir" | while IFS= read -r target; do
      umount "$target" 2>/dev/null || umount -l "$target"
    done
    if [ -n "$(mounts_under "$dir")" ]; then
      echo "test-in-chroot: $dir still has mounts; not removed" >&2
      exit 1
    fi
    rm -rf --one-file-system "$dir"
    log=$root/build/chroot/$suite-debootstrap.log
    say "making the base system of Debian $suite in $dir (output in $log)"
    if ! debootstrap --variant=minbase --include=git,ca-certificates \
        "$suite" "$dir" "$mirror" >"$log" 2>&1; then
      tail -n 20 "$log" >&2
      skip "debootstrap of $suite from $mirror failed (no network?); see $log"
    fi
    # Updates and security fixes, as a fresh install has them.
    if [ "$mirror" = http://deb.debian.org/debian ]; then
      security=http://deb.debian.org/debian-security
    else
      security=$mirror-security
    fi
    cat >"$dir/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
    # No services start inside while packages are installed.
    printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
    chmod 755 "$dir/usr/sbin/policy-rc.d"
    echo "$suite $(date -u +%Y-%m-%dT%H:%M:%SZ) $mirror" >"$stamp"
  fi

  # The committed HEAD, as a bundle the chroot's git clones from.
  bundle=$dir/root/limesifter.bundle
  refs=(HEAD)
  branch=$(git -C "$root" symbolic-ref -q HEAD) && refs+=("$branch")
  rm -rf --one-file-system "$dir/root/limesifter" "$bundle"
  git -C "$root" bundle create "$bundle" "${refs[@]}" 2>/dev/null ||
    { echo "test-in-chroot: git bundle failed in $root" >&2; exit 1; }
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true

  # The mounts live in a namespace of their own, which goes with the run. It
  # runs in the background, so that a signal reaches it at once and is waited
  # out while it ends what runs inside and unmounts; the lock stays here.
  child=
  forward() { [ -z "$child" ] || kill -s "$1" "$child" 2>/dev/null || true; }
  for signal in INT TERM HUP; do
    # shellcheck disable=SC2064
    trap "forward $signal" "$signal"
  done
  unshare --mount --propagation private -- \
    "$0" --inside-namespace "$suite" "$@" <&0 9>&- &
  child=$!
  while :; do
    status=0
    wait "$child" || status=$?
    # A signal that came ends the wait, not the run.
    kill -0 "$child" 2>/dev/null || break
  done
  exit "$status"
fi

# In the run's own mount namespace, which unshare made for this process alone
# (its parent, the run above, is outside): never mounts in the machine's.
if [ "$(readlink /proc/self/ns/mnt)" = "$(readlink "/proc/$PPID/ns/mnt")" ]; then
  echo "test-in-chroot: --inside-namespace is for the script itself" >&2
  exit 2
fi
mounted=()
cleanup() {
  local pids i
  # Nothing stops the unmounting halfway.
  trap '' INT TERM HUP
  pids=$(processes_inside)
  if [ -n "$pids" ]; then
    say "ending what still runs inside:" $pids
    kill $pids 2>/dev/null || true
    for i in 1 2 3 4 5 6 7 8 9 10; do
      [ -n "$(processes_inside)" ] || break
      sleep 0.5
    done
    pids=$(processes_inside)
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mount_at() {
  local target=$dir${1:+/$1}
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}
# The root a mount of its own, as on a machine: unshare -m inside (the full
# disk tests) makes the mounts under / private, which a plain folder refuses.
mount_at '' --bind "$dir"
mount_at proc -t proc proc
mount_at sys --bind /sys
mount_at dev --bind /dev
mount_at dev/pts --bind /dev/pts
mount_at dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_at run -t tmpfs -o mode=755,nosuid,nodev tmpfs
mkdir -p "$dir/run/lock" && chmod 1777 "$dir/run/lock"
mount_at tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs

# A clean environment, as a root login has; the settings the scripts read
# come through.
environment=(
  HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}"
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
)
for name in CI NO_COLOR CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL \
    LIMESIFTER_WARNINGS_AS_ERRORS; do
  [ -z "${!name+set}" ] || environment+=("$name=${!name}")
done
in_chroot() {
  chroot "$dir" /usr/bin/env -i "${environment[@]}" "$@"
}

in_chroot git -c advice.detachedHead=false -c init.defaultBranch=main clone -q \
  /root/limesifter.bundle /root/limesifter
commit=$(in_chroot git -C /root/limesifter log -1 --format='%h %s')
say "Debian $(cat "$dir/etc/debian_version") ($suite), clone of $commit"

# run COMMAND...: in the clone; sets status.
# In the background, so that a signal's trap runs at once, not when the
# command ends.
run() {
  status=0
  in_chroot /bin/bash -c 'cd /root/limesifter && exec "$@"' bash "$@" <&0 &
  wait $! || status=$?
  # 77 is this script's own "skipped".
  [ "$status" -ne "$skipped" ] || status=1
}

if [ $# -gt 0 ]; then
  say "$suite: $*"
  start=$SECONDS
  run "$@"
  verdict=passed
  [ "$status" -eq 0 ] || verdict="FAILED (status $status)"
  say "$suite: $* $verdict ($((SECONDS - start)) s)"
  exit "$status"
fi

verdicts=() final=0
for command in scripts/demo.sh scripts/test.sh; do
  say "$suite: $command"
  start=$SECONDS
  run "$command"
  if [ "$status" -eq 0 ]; then
    verdicts+=("$command passed ($((SECONDS - start)) s)")
  else
    verdicts+=("$command FAILED, status $status ($((SECONDS - start)) s)")
    [ "$final" -ne 0 ] || final=$status
  fi
done
say "$suite: $(IFS=';'; echo "${verdicts[*]}" | sed 's/;/; /g')"
exit "$final"
