#!/usr/bin/env bash
# The tree's source package, as `make packages` makes it (release/packages.py
# --source-package), built as Debian's armhf build daemons build it:
# natively, in a clean Debian 12 armhf root that mmdebstrap makes from the
# machine's package sources (--variant=buildd, the Build-Depends alone
# added by `apt-get build-dep`), run by qemu-user-static's emulation of
# ARM; `dpkg-buildpackage -b` runs the unit tests there, as every build
# does. Its program must be dynamic, PIE, ARMv7 with hard-float calls,
# clean under hardening-check, and its package without Built-Using, and
# lintian must have nothing to say of it: the static ARMv6 program is the
# release's own armhf .deb's (release/static_deb.py), none of debian/'s.
#
# Where the machine has not registered qemu-user-static's qemu-arm with
# binfmt_misc, this run registers its own entry (the F flag: the root needs
# no copy of qemu), named for it, and removes that entry afterwards, also
# on failure; binfmt_misc, where it is not mounted, is mounted in a mount
# namespace of the run's own. So a run beside another, which has its own
# entry and mount, leaves the other's alone: the kernel drops every entry
# when the last mount of binfmt_misc goes. The root lives in a temporary
# folder under SCRATCH, removed afterwards too.
#   bash tests/release/armhf_native.sh [SCRATCH]   (SCRATCH: build-chroot/)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
[ "$(id -u)" = 0 ] || stop "needs root, for the root and binfmt_misc"
[ -n "${GJEJE_OWN_MOUNTS:-}" ] || GJEJE_OWN_MOUNTS=yes exec unshare --mount --propagation private bash "$0" "$@"
top=$(realpath "$(dirname "$0")/../..")
. "$(dirname "$0")/../../tools/scratch.sh"
. "$(dirname "$0")/../../tools/debian.sh"
debian_pick 12
mapfile -t sources < <(debian_sources)
[ ${#sources[@]} -gt 0 ] || stop "no $debian_release in this machine's package sources"

binfmt=/proc/sys/fs/binfmt_misc
entry=qemu-arm
registered=no
undo() {
  [ $registered = no ] || echo -1 >"$binfmt/$entry" || echo "FAIL: $entry is still registered" >&2
}
trap undo EXIT
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" || stop "cannot mount binfmt_misc on $binfmt"
fi
if [ ! -e "$binfmt/qemu-arm" ]; then
  entry=gjeje-qemu-arm-$$
  sed "s/^:qemu-arm:/:$entry:/" /usr/lib/binfmt.d/qemu-arm.conf | tr -d '\n' >"$binfmt/register" ||
    stop "cannot register qemu-arm with binfmt_misc"
  registered=yes
fi
grep -qx enabled "$binfmt/$entry" || stop "$entry is registered with binfmt_misc but not enabled"

scratch_folder "$(realpath -m "${1:-$top/build-chroot}")/armhf-native"
mkdir -p "$scratch/out"
dist=$scratch/source
/usr/bin/python3 "$top/release/packages.py" --source-package "$dist" >"$scratch/source.log" 2>&1 ||
  { cat "$scratch/source.log"; stop "the source package could not be made"; }
dsc=$(echo "$dist"/gjeje_*.dsc)
version=$(sed -n 's/^Version: //p' "$dsc")
deb="gjeje_${version}_armhf.deb"
# The build inside: a clean environment, as a build daemon's.
build='set -e
cd /build
dpkg-source -x gjeje_'"$version"'.dsc gjeje
apt-get build-dep -y --no-install-recommends ./gjeje
cd gjeje
dpkg-buildpackage -b --no-sign -J"$(nproc)" 2>&1 | tee ../build.log'
# dpkg, emulated like every program of the root, need not wait for each
# file to reach the disk of a root that is thrown away: on a busy disk that
# wait is much of its time.
TMPDIR="$scratch" mmdebstrap --variant=buildd --mode=root --architectures=armhf --dpkgopt=force-unsafe-io \
  --customize-hook='mkdir "$1/build"' \
  --customize-hook="copy-in $dsc ${dsc%.dsc}.debian.tar.xz $dist/gjeje_${version%-*}.orig.tar.gz /build" \
  --customize-hook="chroot \"\$1\" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive sh -c '$build'" \
  --customize-hook="copy-out /build/$deb /build/build.log $scratch/out" \
  $debian_release /dev/null "${sources[@]}" >"$scratch/mmdebstrap.log" 2>&1 ||
  { tail -n 40 "$scratch/mmdebstrap.log"; stop "the native armhf build failed"; }

# The unit tests ran, and passed, in the build.
grep -q '100% tests passed' "$scratch/out/build.log" || stop "the native build ran no unit tests: $scratch/out/build.log"
echo "built natively in a clean Debian $debian_version armhf root, its unit tests passed: $(grep -m1 'tests passed' "$scratch/out/build.log")"

dpkg-deb -x "$scratch/out/$deb" "$scratch/unpacked"
program="$scratch/unpacked/usr/games/gjeje"
[ -z "$(dpkg-deb -f "$scratch/out/$deb" Built-Using)" ] || stop "the native armhf package names Built-Using"
header=$(readelf -h -l -A "$program")
grep -q 'Type: *DYN' <<<"$header" || stop "the native armhf program is not PIE"
grep -q 'INTERP' <<<"$header" || stop "the native armhf program is not dynamic"
grep -q 'Tag_CPU_arch: v7' <<<"$header" || stop "the native armhf program is not ARMv7: $(grep Tag_CPU_arch <<<"$header")"
grep -q 'Tag_ABI_VFP_args: VFP registers' <<<"$header" || stop "the native armhf program does not pass floats in VFP registers"
# hardening-check disassembles with the objdump on PATH: ARM's. A stack
# protector and control-flow protection read "not found" where no function
# needs a canary and on any processor but x86; branch protection is
# AArch64's.
mkdir "$scratch/tools"
ln -s "$(command -v arm-linux-gnueabihf-objdump)" "$scratch/tools/objdump"
skips=(--nostackprotector --nocfprotection)
! hardening-check --help 2>&1 | grep -q -e --nobranchprotection || skips+=(--nobranchprotection)
PATH="$scratch/tools:$PATH" hardening-check "${skips[@]}" "$program" || stop "hardening-check on the native armhf program"
echo "the native armhf program: dynamic, PIE, ARMv7 hard-float, hardened; no Built-Using"
mkdir "$scratch/lint"
cp "$dsc" "${dsc%.dsc}.debian.tar.xz" "$dist/gjeje_${version%-*}.orig.tar.gz" "$scratch/out/$deb" "$scratch/lint/"
bash "$top/tests/release/lintian.sh" "$scratch/lint" || stop "lintian on the native $deb"
