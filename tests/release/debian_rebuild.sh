#!/usr/bin/env bash
# Rebuilds the amd64 .deb from DIST's Debian source package as Debian's
# builders do, of the project's own revision as the release makes it
# (release/own-revision.sh), and compares it with DIST's byte for byte: in a fresh chroot
# of the Debian release that built DIST, as far as this machine tells (its
# own release where that is one of tools/debian.sh's list, as the forge's
# build release is; otherwise the build release), that mmdebstrap makes
# from the machine's own package sources (--variant=buildd: the essential
# packages and build-essential), with the Build-Depends alone added by
# `apt-get build-dep`, `dpkg-buildpackage -b` with no SOURCE_DATE_EPOCH set.
# That proves the Build-Depends whole and the package independent of the
# machine it was first made on. Debian's armhf package is cross-built there
# too, without nocheck, and lintian looks at it.
#
# The chroot lives in a temporary folder under SCRATCH; mmdebstrap mounts
# /proc and the rest only while the build runs in it, and unmounts and
# removes it all afterwards, also on failure.
#   bash tests/release/debian_rebuild.sh DIST [SCRATCH]   (SCRATCH: build-chroot/)
set -euo pipefail
dist=$(realpath "$1")
. "$(dirname "$0")/../../tools/scratch.sh"
. "$(dirname "$0")/../../tools/debian.sh"
debian_own
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
dsc=$(echo "$dist"/gjeje_*.dsc)
version=$(sed -n 's/^Version: //p' "$dsc")
# The project's own revision, which says its faults as every script does.
own_revision=$(realpath "$(dirname "$0")/../../release/own-revision.sh")
deb="gjeje_$(sh "$own_revision" --version "$version")_amd64.deb"
[ -f "$dist/$deb" ] || stop "no $deb in $dist"

scratch_folder "$(realpath -m "${2:-$(dirname "$0")/../../build-chroot}")/rebuild"
mkdir -p "$scratch/out"

# The build inside: a clean environment, as a builder's, without the
# caller's SOURCE_DATE_EPOCH, so dpkg-buildpackage takes the changelog's.
# Then Debian's own armhf package, cross-built as Debian's cross-building
# checks build every package: the cross compiler and armhf's C library
# beside the Build-Depends, -Pcross, with the tests, which the build leaves
# out where it cannot run them.
build='set -e
cd /build
dpkg-source -x gjeje_'"$version"'.dsc gjeje
sh own-revision.sh gjeje
apt-get build-dep -y --no-install-recommends ./gjeje
(cd gjeje && dpkg-buildpackage -b --no-sign)
dpkg-source -x gjeje_'"$version"'.dsc cross
apt-get install -y --no-install-recommends crossbuild-essential-armhf libc6-dev:armhf
apt-get build-dep -y --no-install-recommends -aarmhf -Pcross ./cross
cd cross
dpkg-buildpackage -aarmhf -Pcross -b --no-sign'
cross_deb="gjeje_${version}_armhf.deb"
TMPDIR="$scratch" mmdebstrap --variant=buildd --mode=root --architectures=amd64,armhf \
  --customize-hook='mkdir "$1/build" "$1/tools"' \
  --customize-hook="copy-in $dsc ${dsc%.dsc}.debian.tar.xz $dist/gjeje_${version%-*}.orig.tar.gz $own_revision /build" \
  --customize-hook="copy-in $(realpath "$(dirname "$0")/../../tools/faults.sh") /tools" \
  --customize-hook="chroot \"\$1\" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive sh -c '$build'" \
  --customize-hook="copy-out /build/$deb /build/$cross_deb $scratch/out" \
  $debian_release /dev/null

if ! cmp -s "$scratch/out/$deb" "$dist/$deb"; then
  if command -v diffoscope >/dev/null; then
    diffoscope "$dist/$deb" "$scratch/out/$deb" | head -n 80 || true
  fi
  stop "the .deb rebuilt in a clean chroot differs from $dist/$deb"
fi
echo "rebuilt from $(basename "$dsc") in a clean $debian_release chroot: $deb, byte for byte the same"
sha256sum "$dist/$deb" "$scratch/out/$deb"
# Debian's cross-built armhf package, beside its source package, as lintian
# sees it.
mkdir "$scratch/debian"
cp "$dsc" "${dsc%.dsc}.debian.tar.xz" "$dist/gjeje_${version%-*}.orig.tar.gz" "$scratch/out/$cross_deb" "$scratch/debian/"
bash "$(dirname "$0")/lintian.sh" "$scratch/debian" || stop "lintian on Debian's cross-built $cross_deb"
echo "cross-built in the same chroot, as Debian's cross-building checks build it, tests and all: $cross_deb"
