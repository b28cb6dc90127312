#!/bin/sh
# Makes the whole release into DIST (`make packages` builds the Windows and
# portable trees first):
#   gjeje-V.tar.gz                 the source: every file that git tracks
#   gjeje_V.dsc, gjeje_V.tar.xz    the Debian source package, made from it
#   gjeje_V_amd64.deb, _arm64.deb  built from that source package, as
#                                  Debian's builders do; arm64 cross-built
#   gjeje-V-linux-x86_64.tar.gz, gjeje-V-linux-aarch64.tar.gz
#                                  static programs, for any Linux
#   gjeje-V-windows-x86_64.zip     for Windows players
#   gjeje-V-windows-x86_64.msi     the Windows installer, of the .zip's files
#   gjeje-V-web.zip                the page that plays it in a browser
#   SHA256SUMS                     the sums of all the others
# (`make packages` builds the web page first too.)
# Every time stamp is the date of the release's entry in debian/changelog,
# which is also what dpkg-buildpackage takes on a builder of Debian's: the
# same commit gives the same bytes on every route.
#   cmake/packages.sh DIST
set -eu
dist=$1
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
work="$root/build-deb"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a command with its output in a log, shown only when it fails.
logged() {
  log=$1
  shift
  "$@" >"$log" 2>&1 || {
    cat "$log" >&2
    fail "$*; its log is $log"
  }
}

version=$(dpkg-parsechangelog -SVersion)
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -STimestamp)
export SOURCE_DATE_EPOCH

# Packed anew, so that nothing from an earlier release lingers.
rm -f build-portable*/gjeje-*.tar.gz build-windows/gjeje-*.zip build-windows/gjeje-*.msi \
  build-web/gjeje-*.zip
for preset in portable portable-arm64 windows web; do
  cmake --build --preset "$preset" --target archive >/dev/null
done

rm -rf "$work"
mkdir -p "$work"
source_tarball="$work/gjeje-$version.tar.gz"
python3 cmake/archive.py source "$source_tarball" "gjeje-$version" "$root"

# The Debian source package, from the source tarball alone.
tar -xzf "$source_tarball" -C "$work"
logged "$work/dpkg-source.log" sh -c 'cd "$1" && dpkg-source -b "gjeje-$2"' sh "$work" "$version"

# Each .deb from the source package, in a folder of its own.
build_deb() {
  arch=$1
  shift
  mkdir "$work/$arch"
  logged "$work/$arch.log" sh -c 'cd "$1" && dpkg-source -x ../gjeje_$2.dsc "gjeje-$2" &&
    cd "gjeje-$2" && shift 2 && dpkg-buildpackage -b --no-sign "$@"' sh "$work/$arch" "$version" "$@"
}
build_deb amd64
build_deb arm64 -aarm64 -Pcross,nocheck

rm -rf "$dist"
mkdir -p "$dist"
cp "$source_tarball" "$work/gjeje_$version.dsc" "$work/gjeje_$version.tar.xz" \
  "$work/amd64/gjeje_${version}_amd64.deb" "$work/arm64/gjeje_${version}_arm64.deb" \
  "build-portable/gjeje-$version-linux-x86_64.tar.gz" \
  "build-portable-arm64/gjeje-$version-linux-aarch64.tar.gz" \
  "build-windows/gjeje-$version-windows-x86_64.zip" \
  "build-windows/gjeje-$version-windows-x86_64.msi" "build-web/gjeje-$version-web.zip" "$dist/"
(cd "$dist" && sha256sum -- * >SHA256SUMS && cat SHA256SUMS)
