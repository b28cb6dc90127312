#!/usr/bin/env bash
# One day for a release, everywhere: in a copy of the tree whose top
# changelog entry is written at 00:30 +0100 (the day before, in UTC), the
# manual pages, the AppStream listing and the portable tarball's time
# stamps all give the UTC day and moment, which is also what Debian's
# dpkg-parsechangelog reads.
#   bash tests/release/release_date_test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
copy=$work/tree
mkdir "$copy"
# The files of the tree: git's list in a clone (with the files not yet
# added that it does not ignore), the whole tree in an
# unpacked source tarball.
if [ -d "$top/.git" ]; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy")
else
  cp -R "$top/." "$copy"
  chmod -R u+w "$copy"
fi
sed -i '0,/^\( -- [^>]*>  \).*$/s//\1Thu, 17 Dec 2026 00:30:00 +0100/' "$copy/debian/changelog"
grep -q '^ -- .*>  Thu, 17 Dec 2026 00:30:00 +0100$' "$copy/debian/changelog" || fail "the changelog's date was not set"
moment=$(cd "$copy" && dpkg-parsechangelog -STimestamp)
[ "$moment" = 1797463800 ] || fail "dpkg-parsechangelog reads $moment"
day=2026-12-16

read -r _ epoch date <<<"$(cmake -P "$copy/cmake/Version.cmake")"
[ "$epoch $date" = "$moment $day" ] || fail "cmake/Version.cmake reads $epoch $date"
cmake -S "$copy" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/build" --target archive >/dev/null
for page in man/gjeje.6 man/sq/gjeje.6; do
  grep -q "^\.TH GJEJE 6 $day " "$work/build/$page" || fail "$page is dated $(grep '^\.TH' "$work/build/$page")"
done
grep -q "date=\"$day\"" "$work/build/desktop/gjeje.metainfo.xml" || fail "the listing is dated otherwise"
times=$(tar --utc -tvzf "$work"/build/gjeje-*-linux-x86_64.tar.gz | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$day 23:30" ] || fail "the tarball's members are dated $times"
echo "an entry at 00:30 +0100: pages, listing and tarball all on $day (UTC), at the changelog's moment"
