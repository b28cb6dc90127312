#!/usr/bin/env bash
# Debian's install-and-removal tester on DIST's amd64 .deb: piuparts
# installs it, removes it and purges it in a minimal chroot of Debian's
# release (tools/debian.sh; made by mmdebstrap --variant=minbase, as a
# .tar.gz, from the machine's own package source), and fails on any error,
# any file left behind or any file it would overwrite.
#
# The base tarball and piuparts' chroot live under SCRATCH; piuparts mounts
# /proc only while it works in the chroot and removes it all at the end.
# Both are removed afterwards, also on failure.
#   bash tests/release/piuparts.sh DIST [SCRATCH]   (SCRATCH: build-chroot/)
set -euo pipefail
dist=$(realpath "$1")
. "$(dirname "$0")/../../tools/scratch.sh"
. "$(dirname "$0")/../../tools/debian.sh"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
deb=$(echo "$dist"/gjeje_*_amd64.deb)
[ -f "$deb" ] || fail "no amd64 .deb in $dist"

scratch_folder "$(realpath -m "${2:-$(dirname "$0")/../../build-chroot}")/piuparts"

# The machine's own Debian archive.
mirror=$(debian_archive $debian_release)
[ -n "$mirror" ] || fail "no $debian_release in this machine's package sources"

base="$scratch/$debian_release-minbase.tar.gz"
TMPDIR="$scratch" mmdebstrap --variant=minbase --mode=root $debian_release "$base" "$mirror"
piuparts --basetgz="$base" --distribution=$debian_release --mirror="$mirror main" \
  --tmpdir="$scratch" --no-upgrade-test "$deb"
echo "piuparts: $(basename "$deb") installs, removes and purges cleanly"
