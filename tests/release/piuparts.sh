#!/usr/bin/env bash
# Debian's install-and-removal tester on DIST's amd64 .deb, and on each
# static one in a root that takes its architecture too: piuparts
# installs it, removes it and purges it in a minimal chroot of a Debian
# release (DEBIAN, a codename or number of tools/debian.sh's list, by
# default the one that builds the release files; made by mmdebstrap
# --variant=minbase, as a .tar.gz, from the machine's own package source),
# and fails on any error, any file left behind or any file it would
# overwrite.
#
# The README's apt line for Debian's machines, word for word, in a
# stock root of the same release unpacked from that tarball, with DIST's
# .debs beside it, as a root shell types it (without sudo): it must install
# the amd64 package, and the installed game play a game to its end.
#
# The installed game's own test (debian/tests/), as Debian's CI runs
# it: autopkgtest with DIST's amd64 .deb and its source package, in a clean
# root of the same release unpacked from that tarball, with this machine's
# network settings, so that apt there fetches what autopkgtest needs (-U:
# its lists first).
#
# That release's own lintian on DIST's source package and every .deb
# (tests/release/lintian.sh), in a root of the same release unpacked from
# that tarball, with lintian installed there and /proc mounted only
# meanwhile.
#
# Once the base tarball is made, these checks run side by side, each in
# chroots of its own. The base tarball and the chroots live under SCRATCH;
# piuparts mounts /proc only while it works in its chroot and removes it
# all at the end, and /proc (and /dev, for autopkgtest) is mounted in the
# others only while the apt line and autopkgtest run. All is unmounted and
# removed afterwards, also on failure.
#   bash tests/release/piuparts.sh DIST [SCRATCH]   (SCRATCH: build-chroot/)
set -euo pipefail
dist=$(realpath "$1")
. "$(dirname "$0")/../../tools/scratch.sh"
. "$(dirname "$0")/../../tools/debian.sh"
[ -z "${DEBIAN:-}" ] || debian_pick "$DEBIAN"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
deb=$(echo "$dist"/gjeje_*_amd64.deb)
[ -f "$deb" ] || stop "no amd64 .deb in $dist"

scratch_folder "$(realpath -m "${2:-$(dirname "$0")/../../build-chroot}")/piuparts-$debian_release"

# The machine's own Debian archive.
mirror=$(debian_archive $debian_release)
[ -n "$mirror" ] || stop "no $debian_release in this machine's package sources"

base="$scratch/$debian_release-minbase.tar.gz"
TMPDIR="$scratch" mmdebstrap --variant=minbase --mode=root $debian_release "$base" "$mirror"
root=$(dirname "$0")/../..

# The checks below share nothing but that tarball, which each only reads,
# so they run side by side, each with its output in a log of its own and
# its findings on standard output (descriptor 3); they are waited for in
# turn, and one that failed is shown whole. Each is a process group of its
# own (job control, set -m), so that, should this script be killed, a kill
# reaches every process of it; the script waits until each group is gone,
# its own clean-up done, and only then removes its folder.
set -m
started=()
stop_checks() {
  local entry pid tries
  for entry in "${started[@]}"; do
    kill -TERM -- "-${entry#* }" 2>/dev/null || true
  done
  for entry in "${started[@]}"; do
    pid=${entry#* }
    tries=0
    while kill -0 -- "-$pid" 2>/dev/null && [ $tries -lt 600 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
  done
}
previous=$(trap -p EXIT)
eval "set -- $previous"
# shellcheck disable=SC2064
trap "stop_checks; $3" EXIT

# piuparts_of DEB [ARCH]: DEB installed, removed and purged in a minimal
# root; with ARCH, in one that takes ARCH as a foreign architecture too.
# Debian 13's apt leaves debconf's own folder for the templates it reads
# before an install, tmp.ci, which no package owns and this piuparts does
# not know.
piuparts_of() {
  local tarball=$base
  if [ -n "${2:-}" ]; then
    tarball="$scratch/$debian_release-minbase-$2.tar.gz"
    TMPDIR="$scratch" mmdebstrap --variant=minbase --mode=root --architectures="amd64,$2" $debian_release \
      "$tarball" "$mirror"
  fi
  piuparts --basetgz="$tarball" --distribution=$debian_release --mirror="$mirror main" \
    --tmpdir="$scratch" --no-upgrade-test --ignore=/var/cache/debconf/tmp.ci/ "$1"
  echo "piuparts: $(basename "$1") installs, removes and purges cleanly on Debian $debian_version" >&3
}

# The README's apt line, as a root shell types it, in a stock root.
apt_line() {
  local line stock status installed expected played
  line=$(grep -o 'sudo apt install \./gjeje_[^`]*' "$root/README.md" | head -n 1)
  [ -n "$line" ] || stop "README.md names no apt install line for the .debs"
  stock="$scratch/stock"
  mkdir "$stock"
  tar -xzf "$base" -C "$stock"
  mkdir "$stock/release"
  cp "$dist"/gjeje_*.deb "$stock/release/"
  mount -t proc proc "$stock/proc"
  status=0
  chroot "$stock" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root bash -c "cd /release && ${line#sudo } -y" ||
    status=$?
  umount "$stock/proc"
  [ $status = 0 ] || stop "the README's '$line' failed in a stock root"
  installed=$(chroot "$stock" dpkg-query -W -f '${Package} ${Architecture} ${Version}' gjeje)
  [ "$installed" = "gjeje amd64 $(dpkg-deb -f "$deb" Version)" ] ||
    stop "after the README's '$line', dpkg has: $installed"
  # Ten replies of 0, always too small: the whole game to the loss line.
  expected=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import player
sys.stdout.buffer.write(player.ten_zeros_transcript(b"\n"))' "$root/tests/game")
  played=$(printf '0\n%.0s' 1 2 3 4 5 6 7 8 9 10 | chroot "$stock" /usr/games/gjeje)
  [ "$played" = "$expected" ] || stop "the game that the apt line installed wrote:
$played"
  echo "the README's '$line' installs $(basename "$deb") in a stock Debian $debian_version, and the game plays there" >&3
}

# The installed game's own test, as Debian's CI runs it.
autopkgtest_of() {
  local dsc source clean status
  dsc=$(echo "$dist"/gjeje_*.dsc)
  [ -f "$dsc" ] || stop "no source package in $dist"
  source="$scratch/source"
  dpkg-source -x "$dsc" "$source" || stop "dpkg-source -x $(basename "$dsc") failed"
  [ -f "$source/debian/tests/control" ] || stop "$(basename "$dsc") has no debian/tests/control"
  clean="$scratch/autopkgtest"
  mkdir "$clean"
  tar -xzf "$base" -C "$clean"
  debian_network "$clean"
  mount -t proc proc "$clean/proc"
  mount --rbind /dev "$clean/dev"
  mount --make-rslave "$clean/dev"
  status=0
  autopkgtest -U --no-built-binaries "$deb" "$source/" -- chroot "$clean" >"$scratch/autopkgtest.log" 2>&1 || status=$?
  umount -R -l "$clean/dev"
  umount "$clean/proc"
  cat "$scratch/autopkgtest.log"
  [ $status = 0 ] || stop "autopkgtest failed ($status) on $(basename "$deb") in a clean Debian $debian_version"
  grep -a -A3 ' summary$' "$scratch/autopkgtest.log" >&3
  echo "autopkgtest: the installed game's own test passes in a clean Debian $debian_version" >&3
}

# That release's own lintian, in a root of its own.
lintian_of() {
  local checker status
  checker="$scratch/lintian"
  mkdir "$checker"
  tar -xzf "$base" -C "$checker"
  debian_network "$checker"
  mkdir "$checker/release"
  cp "$dist"/gjeje_* "$root/tests/release/lintian.sh" "$checker/release/"
  mkdir "$checker/tools"
  cp "$root/tools/faults.sh" "$checker/tools/"
  mount -t proc proc "$checker/proc"
  status=0
  chroot "$checker" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive bash -c \
    'apt-get update && apt-get install -y --no-install-recommends lintian && bash /release/lintian.sh /release' \
    >"$scratch/lintian.out" 2>&1 || status=$?
  umount "$checker/proc"
  cat "$scratch/lintian.out"
  [ $status = 0 ] || stop "Debian $debian_version's lintian failed on $dist's packages"
  tail -n 2 "$scratch/lintian.out" >&3
}

# side_by_side NAME COMMAND...: COMMAND in the background, its output in
# job-NAME.log under the scratch folder.
side_by_side() {
  local name=$1
  shift
  "$@" 3>&1 >"$scratch/job-$name.log" 2>&1 &
  started+=("$name $!")
}
side_by_side piuparts-amd64 piuparts_of "$deb"
# Each static .deb (tools/platforms), every 32-bit Pi's armhf one among
# them, the same way: its program is static and it depends on nothing, so a
# root that takes its architecture as a foreign one installs it as that
# processor's machine would, with nothing to emulate.
while read -r arch _ _ _ _ kind <&4; do
  [ "$kind" = static ] || continue
  static_deb=$(echo "$dist"/gjeje_*_"$arch".deb)
  [ -f "$static_deb" ] || stop "no $arch .deb in $dist"
  side_by_side "piuparts-$arch" piuparts_of "$static_deb" "$arch"
done 4< <(sh "$root/tools/platforms.sh")
side_by_side apt-line apt_line
side_by_side autopkgtest autopkgtest_of
side_by_side lintian lintian_of
failed=
for entry in "${started[@]}"; do
  read -r name pid <<<"$entry"
  wait "$pid" || { cat "$scratch/job-$name.log"; failed="$failed $name"; }
done
[ -z "$failed" ] || stop "failed:$failed (each one's log is above)"
