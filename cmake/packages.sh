#!/bin/sh
# Makes every package into DIST: the Linux .tar.gz and the Windows .zip from
# the release and windows build trees (`make packages` builds them first),
# and the Debian package, built by debhelper in a copy of the sources.
# Two runs of the same commit give the same bytes: every time stamp is
# SOURCE_DATE_EPOCH, taken from the last commit when it is not set.
#   cmake/packages.sh DIST
set -eu
dist=$1
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -STimestamp)
fi
export SOURCE_DATE_EPOCH

version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -SVersion)
if [ "$version" != "$deb_version" ]; then
  echo "FAIL: CMakeLists.txt says $version, debian/changelog says $deb_version" >&2
  exit 1
fi

# Packed anew, since a new commit changes their time stamps but none of
# their inputs.
rm -f build-release/gjeje-*.tar.gz build-windows/gjeje-*.zip
cmake --build --preset release --target archive >/dev/null
cmake --build --preset windows --target archive >/dev/null

# dpkg-buildpackage builds in the source tree and leaves the .deb beside
# it, so it gets a copy of its own in build-deb/.
deb_root="$root/build-deb"
source="$deb_root/gjeje-$version"
rm -rf "$deb_root"
mkdir -p "$source"
tar -cf - --exclude='./build*' --exclude=./dist --exclude=./.git . | tar -xf - -C "$source"
log="$deb_root/dpkg-buildpackage.log"
if ! (cd "$source" && dpkg-buildpackage -b --no-sign) >"$log" 2>&1; then
  cat "$log" >&2
  echo "FAIL: dpkg-buildpackage; its log is $log" >&2
  exit 1
fi

rm -rf "$dist"
mkdir -p "$dist"
cp "$deb_root/gjeje_${version}_$(dpkg --print-architecture).deb" \
  build-release/gjeje-"$version"-linux-*.tar.gz \
  "build-windows/gjeje-$version-windows-x86_64.zip" "$dist/"
(cd "$dist" && sha256sum -- *)
