#!/bin/sh
# Proves that the packages are reproducible: builds them twice, in two fresh
# clones of REPO's HEAD at different paths and at different times, with no
# SOURCE_DATE_EPOCH set, and compares their sha256 sums.
#   tests/release/reproducible.sh [REPO]      (REPO: this checkout by default)
set -eu
repo=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
unset SOURCE_DATE_EPOCH
for place in first "second/at/another/path"; do
  git clone -q "$repo" "$work/$place"
  if ! (cd "$work/$place" && make packages) >"$work/build.log" 2>&1; then
    tail -n 60 "$work/build.log" >&2
    echo "FAIL: make packages in $work/$place" >&2
    exit 1
  fi
  (cd "$work/$place/dist" && sha256sum -- *) >"$work/$(echo "$place" | cut -d/ -f1).sums"
  sleep 1  # the second build starts at another second of the clock
done
if ! diff -u "$work/first.sums" "$work/second.sums"; then
  echo "FAIL: two builds of the same commit differ" >&2
  exit 1
fi
echo "two builds in two places are byte for byte the same:"
cat "$work/first.sums"
