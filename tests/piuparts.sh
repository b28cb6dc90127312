#!/usr/bin/env bash
# Debian's install-and-removal tester on DIST's amd64 .deb: piuparts
# installs it, removes it and purges it in a minimal bookworm chroot (made
# by mmdebstrap --variant=minbase, as a .tar.gz, from the machine's own
# package source), and fails on any error, any file left behind or any
# file it would overwrite.
#
# The base tarball and piuparts' chroot live under SCRATCH; piuparts mounts
# /proc only while it works in the chroot and removes it all at the end.
# Both are removed afterwards, also on failure.
#   bash tests/piuparts.sh DIST [SCRATCH]   (SCRATCH: build-chroot/)
set -euo pipefail
dist=$(realpath "$1")
. "$(dirname "$0")/scratch.sh"
deb=$(echo "$dist"/gjeje_*_amd64.deb)
[ -f "$deb" ] || fail "no amd64 .deb in $dist"

scratch_folder "$(realpath -m "${2:-$(dirname "$0")/../build-chroot}")/piuparts"

# The machine's own Debian archive, where bookworm comes from.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(CODENAME)' |
  awk '$2 == "bookworm" { print $1; exit }')
[ -n "$mirror" ] || fail "no bookworm in this machine's package sources"

base="$scratch/bookworm-minbase.tar.gz"
TMPDIR="$scratch" mmdebstrap --variant=minbase --mode=root bookworm "$base" "$mirror"
piuparts --basetgz="$base" --distribution=bookworm --mirror="$mirror main" \
  --tmpdir="$scratch" --no-upgrade-test "$deb"
echo "piuparts: $(basename "$deb") installs, removes and purges cleanly"
