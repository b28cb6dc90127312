#!/usr/bin/env bash
# Builds the release from its source tarball alone, as a distribution would:
# unpacks it into a scratch folder, makes the tree read-only, configures it
# out of tree with plain CMake, builds it, runs the whole suite and installs
# it into a DESTDIR. A file missing from the tarball fails the build or a
# test; a write into the source tree fails, and is also caught by comparing
# the tree before and after.
#   bash tests/release/distcheck.sh SOURCE.tar.gz [SCRATCH]   (SCRATCH: build-distcheck/,
#   made and removed by this check alone: see tools/scratch.sh)
set -euo pipefail
. "$(dirname "$0")/../../tools/scratch.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
[ -f "$1" ] || stop "no source tarball $1"
tarball=$(realpath "$1")
# The read-only mount below is undone with the folder.
scratch_folder "${2:-$(dirname "$0")/../../build-distcheck}"
mkdir "$scratch/unpacked"
tar -xzf "$tarball" -C "$scratch/unpacked"
source=$(echo "$scratch"/unpacked/*)
[ -f "$source/CMakeLists.txt" ] || stop "no CMakeLists.txt at the top of $tarball"

listing() { (cd "$source" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort); }
chmod -R a-w "$source"
before=$(listing)
# root writes through any mode, so for root the tree is also mounted
# read-only over itself.
if [ "$(id -u)" = 0 ]; then
  mount --bind "$source" "$source"
  mount -o remount,bind,ro "$source"
fi
if touch "$source/.write-test" 2>/dev/null; then
  stop "the unpacked source tree is still writable"
fi

build=$scratch/build
cmake -S "$source" -B "$build"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300
DESTDIR="$scratch/dest" cmake --install "$build" --prefix /usr
test -x "$scratch/dest/usr/bin/gjeje" || stop "nothing installed at /usr/bin/gjeje"

[ "$(listing)" = "$before" ] || stop "the build or the tests wrote into the source tree:
$(diff <(echo "$before") <(listing) || true)"
echo "distcheck: $(basename "$tarball") builds, passes its suite and installs, with its tree untouched"
