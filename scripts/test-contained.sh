#!/bin/sh
# Runs the test command on a fresh Debian 12 that is not a whole machine, as people run
# test suites: in a chroot, as sbuild and pbuilder do, or in a container.
#   scripts/test-contained.sh chroot [PART]   entered with chroot, its root a bind mount
#                                             of its own
#   scripts/test-contained.sh nspawn [PART]   entered with systemd-nspawn
# Without PART it runs the whole test command (./scripts/test.sh); "packaging" runs only
# the packaging tests, and "build" only what building needs installed and every build the
# tests and the benchmarks use (./scripts/test.sh build), in a system as small as apt
# allows (mmdebstrap's apt variant, no recommendations): what CI checks on each run.
# Otherwise the system is Debian 12 with git, sudo and ca-certificates, as a newcomer's
# machine. It holds a clone of the committed tree in /src, and lives under
# build/contained/KIND[-PART]/root; its output goes to test.log beside it. It is left
# there for a look after the run and made anew by the next one. As root; it takes about
# as long as the test command on a whole machine, plus the download of what
# scripts/deps.sh installs inside. It is not part of the test command.
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)

usage="usage: $0 chroot|nspawn [packaging|build]"
case ${1:-} in
  chroot|nspawn) kind=$1 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
case ${2:-} in
  "") part="" what="the test command" ;;
  packaging) part=packaging what="the packaging tests" ;;
  build) part=build what="every build, with only what building needs installed" ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "$0: makes a system and enters it: run it as root" >&2; exit 1; }
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "$0: this system refuses new mount namespaces (unshare --mount), which entering a fresh system needs; run it on a whole machine or a virtual machine" >&2
  exit 1
fi
./scripts/deps.sh contained

top=$repo/build/contained/$kind${part:+-$part}
root=$top/root
log=$top/test.log
mkdir -p "$top"
# A removal through a mount still there would reach into this machine's /dev or /proc.
if grep -qF " $root" /proc/self/mountinfo; then
  echo "$0: something is still mounted under $root; unmount it (umount -R) first" >&2
  exit 1
fi
rm -rf "$root"
mirror=http://deb.debian.org
if [ "$part" = build ]; then
  small="--variant=apt --aptopt=APT::Install-Recommends=false"
else
  small=""
fi
# shellcheck disable=SC2086
mmdebstrap --quiet $small --include=git,sudo,ca-certificates bookworm "$root" \
  "deb $mirror/debian bookworm main" \
  "deb $mirror/debian bookworm-updates main" \
  "deb $mirror/debian-security bookworm-security main"
git clone -q --no-local "$repo" "$root/src"
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "$0: $what in a fresh Debian 12, entered with $kind; output in $log"
start=$(date +%s)
set +e
case $kind in
  chroot)
    # The mounts live in a namespace of their own and end with the run. The bind mount
    # makes the chroot's root a mount point, as schroot's and most guides' chroots are.
    # shellcheck disable=SC2016
    unshare --mount --propagation private sh -eu -c '
      root=$1
      mount --bind "$root" "$root"
      mount -t proc proc "$root/proc"
      mount -t sysfs sysfs "$root/sys"
      mount --rbind /dev "$root/dev"
      exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI="${CI:-}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        sh -c "cd /src && exec ./scripts/test.sh $2"
    ' sh "$root" "$part" </dev/null >"$log" 2>&1
    code=$?
    ;;
  nspawn)
    # Not registered with machined nor given a unit of its own: the machines this runs
    # on need not have systemd running their services. nspawn's own small init is the
    # container's first process and reaps what the tests leave orphaned.
    # shellcheck disable=SC2086
    systemd-nspawn --quiet --register=no --keep-unit --as-pid2 --directory="$root" --chdir=/src \
      --setenv=LANG=C.UTF-8 --setenv=CI="${CI:-}" ./scripts/test.sh $part </dev/null >"$log" 2>&1
    code=$?
    ;;
esac
set -e
minutes=$((($(date +%s) - start + 59) / 60))
tail -n 15 "$log"
# What a fresh system lacks shows as a header the compiler cannot find, a package CMake
# cannot find or names, or a program the shell cannot find: name each once.
if [ "$code" -ne 0 ]; then
  grep -E 'fatal error: .*No such file|Could NOT find|missing \(Debian|need .* which this machine lacks|No CMAKE_[A-Z]+_COMPILER could be found|: not found$|command not found|Unable to locate package' \
    "$log" | sort -u | head -n 20 | sed "s|^|$0: missing: |" >&2 || true
fi
echo "$0: $kind: exit code $code after about $minutes min; output in $log"
exit "$code"
