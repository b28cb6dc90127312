#!/bin/sh
# Checks the packages that `make packages` left in DIST as a distribution's
# maintainer would: what the .deb holds, Debian's checker lintian (pedantic,
# no error and no warning), the hardening of the packaged program, and the
# licence in every package. The Windows .zip is checked by its own tests.
#   tests/packages_test.sh DIST
set -eu
dist=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
deb=$(echo "$dist"/gjeje_*.deb)
tarball=$(echo "$dist"/gjeje-*-linux-*.tar.gz)
zip=$(echo "$dist"/gjeje-*-windows-x86_64.zip)
for package in "$deb" "$tarball" "$zip"; do
  test -f "$package" || fail "no package $package"
done

files=$(dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ { print $6 }')
expected='./usr/games/gjeje
./usr/share/doc/gjeje/README.md.gz
./usr/share/doc/gjeje/changelog.gz
./usr/share/doc/gjeje/copyright
./usr/share/man/man6/gjeje.6.gz'
[ "$files" = "$expected" ] || fail "the .deb holds
$files
expected
$expected"
echo "the .deb holds the game in /usr/games, its page, copyright and changelog"

# Tags of any kind are shown; an error or a warning fails.
lintian --pedantic --info --fail-on error,warning "$deb" 2>/dev/null \
  || fail "lintian finds errors or warnings in $deb"
echo "lintian --pedantic: no error, no warning"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb --extract "$deb" "$work/deb"
# The stack protector and control-flow protection read "not found" when no
# function needs a canary and the C runtime is not marked: not failures.
hardening-check --nostackprotector --nocfprotection "$work/deb/usr/games/gjeje" \
  || fail "the packaged program is not hardened"

tar -tzf "$tarball" | grep -q '/share/doc/gjeje/LICENSE$' || fail "no LICENSE in $tarball"
unzip -l "$zip" | grep -q '/LICENSE.txt$' || fail "no LICENSE.txt in $zip"
grep -q '^License: Expat$' "$work/deb/usr/share/doc/gjeje/copyright" \
  || fail "the copyright file names no licence"
echo "the licence is in all three packages"
