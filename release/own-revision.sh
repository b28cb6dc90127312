#!/bin/sh
# The project's own revision of an unpacked source package's packaging, for
# the .debs that the project's release publishes: its changelog's top entry
# made VERSION~gjeje1, with a line that says whose build it is. dpkg sorts
# ~ before anything, so Debian's upload of VERSION supersedes the project's
# package, and a player can tell the two apart. The override of a tag that
# only an upload to Debian meets goes with it. The entry keeps its day, from
# which dpkg-buildpackage takes every time stamp of the .debs. Prints the new
# version; with --version, only the own revision of VERSION.
#   release/own-revision.sh SOURCE | --version VERSION
set -eu
fault_prefix="FAIL: own-revision.sh: "
. "$(dirname "$0")/../tools/faults.sh"
own_of() { echo "$1~gjeje1"; }
if [ "${1:-}" = --version ] && [ $# = 2 ]; then
  own_of "$2"
  exit 0
fi
[ $# = 1 ] || stop "usage: own-revision.sh SOURCE | --version VERSION"
changelog=$1/debian/changelog
[ -f "$changelog" ] || stop "$1 holds no debian/changelog"
version=$(dpkg-parsechangelog -l "$changelog" -SVersion)
case $version in
*~gjeje*) stop "$changelog is the project's own revision already: $version" ;;
esac
own=$(own_of "$version")
# The top entry's first line, NAME (VERSION) DISTRIBUTION; urgency=..., and
# a first item in it, after the blank line below that line.
sed -i -e "1s/ ($version) / ($own) /" \
  -e "2a\\  * The gjeje project's own build of $version, for its release's downloads;\\n    Debian's package of $version supersedes it." "$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -SVersion)" = "$own" ] || stop "$changelog's top entry is not VERSION's"
# No upload closes a bug with this revision: the override for the first
# upload's, and the comment above it, go; so does a file left with none.
overrides=$1/debian/gjeje.lintian-overrides
if [ -f "$overrides" ]; then
  awk '/^#/ { kept = kept $0 "\n"; next }
    /initial-upload-closes-no-bugs/ { kept = ""; next }
    { printf "%s%s\n", kept, $0; kept = "" }' "$overrides" >"$overrides.own"
  if grep -qv '^#' "$overrides.own"; then mv "$overrides.own" "$overrides"; else rm "$overrides.own" "$overrides"; fi
fi
echo "$own"
