#!/usr/bin/env bash
# One day for a release, everywhere. In a copy of the tree whose NEWS
# heads another release, cmake/Version.cmake reads each day of a table as
# that day at 12:00 UTC, as date(1) counts it, and refuses a day that no
# calendar has, naming it. On a leap day, the manual pages, the AppStream
# listing and the portable tarball's time stamps all give that day and
# moment.
#   bash tests/release/release_date_test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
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
released() {
  sed -i "0,/^\* gjeje .*/s//* gjeje 1.2.3, $1/" "$copy/NEWS"
  grep -qx "\* gjeje 1.2.3, $1" "$copy/NEWS" || stop "NEWS's top heading was not set to $1"
}

# Days at the edges of months, years and the leap rules; one with a
# leading zero that must not read as octal.
for day in 1970-01-01 2026-08-09 2026-12-31 2027-01-01 2028-02-29 2100-03-01 2400-02-29; do
  released "$day"
  said=$(cmake -P "$copy/cmake/Version.cmake")
  [ "$said" = "1.2.3 $(date -u -d "$day 12:00" +%s) $day" ] || stop "cmake/Version.cmake reads $day as $said"
done
for day in 2027-02-29 2100-02-29 2026-04-31 2026-13-01 2026-00-10 2026-01-00 1969-12-31; do
  released "$day"
  if said=$(cmake -P "$copy/cmake/Version.cmake" 2>&1); then
    stop "cmake/Version.cmake takes $day, a day no calendar has, as $said"
  fi
  [[ $said == *"NEWS: $day, the day of its first release, is no day"* ]] || stop "for $day, cmake/Version.cmake says $said"
done
echo "cmake/Version.cmake reads each day at 12:00 UTC, and refuses a day no calendar has"

day=2028-02-29
released $day
cmake -S "$copy" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/build" --target archive >/dev/null
for page in man/gjeje.6 man/sq/gjeje.6; do
  grep -q "^\.TH GJEJE 6 $day " "$work/build/$page" || stop "$page is dated $(grep '^\.TH' "$work/build/$page")"
done
grep -q "date=\"$day\"" "$work/build/desktop/gjeje.metainfo.xml" || stop "the listing is dated otherwise"
times=$(tar --utc -tvzf "$work"/build/gjeje-1.2.3-linux-x86_64.tar.gz | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$day 12:00" ] || stop "the tarball's members are dated $times"
echo "a release of $day: pages, listing and tarball all on that day, at 12:00 UTC"
