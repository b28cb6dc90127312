#!/usr/bin/env bash
# Checks the release that `make packages` left in DIST as a distribution's
# maintainer and a downloader would:
# - the sums verify and cover every other file;
# - the source tarball holds every file git tracks but debian/, and
#   nothing else;
# - the Debian source package unpacks into that tarball's tree with
#   debian/ as git tracks it, its .orig tarball the source tarball byte for
#   byte, and its copyright file gives every holder and licence that
#   licensecheck finds in the .orig;
# - each .deb holds the game, its pages and its desktop files; lintian
#   (pedantic: no tag at all, tests/release/lintian.sh) on each and on the
#   source package; the hardening of each program; the desktop entry and
#   the AppStream listing through their validators;
# - each portable tarball's program is static and plays a whole game alone
#   in an empty root (another processor's with qemu-user beside it), and
#   the tarball carries the C library's licence, copyright and source;
# - a program that tools/platforms plays as named processors, its static
#   .deb's and its tarball's, plays end to end on each of them (the 32-bit
#   ARM ones on the first Raspberry Pi's ARM1176 and a Pi 2's Cortex-A7);
#   and the ARM1176 refuses Debian's armhf code (ARMv7), as a Pi 1 would;
# - the licence in every package.
# - the web page's .zip holds the page's folder at its top, and the
#   licences of the game and of the code emscripten put in it.
# The Windows .zip and installer, and the page itself, are checked by their
# own tests.
#   bash tests/release/packages_test.sh DIST
set -euo pipefail
dist=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
# The version, moment and UTC day of the release, from their one reader;
# the Debian packages' version is a revision of it.
read -r version released day <<<"$(cmake -P "$root/cmake/Version.cmake")"
debian_version=$(cd "$root" && dpkg-parsechangelog -SVersion)
[[ $debian_version == "$version"-[0-9]* ]] ||
  stop "debian/changelog's version $debian_version is no Debian revision of $version"
# The project's own .debs: a revision of the packaging's that sorts below
# it, so that Debian's package of that revision supersedes them.
own_version=$(sh "$root/release/own-revision.sh" --version "$debian_version")
dpkg --compare-versions "$own_version" lt "$debian_version" ||
  stop "the project's revision $own_version does not sort below the archive's $debian_version"
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT

# Each processor's row of tools/platforms: its .deb's architecture, its
# tarball's processor, its cross compiler, its emulator, the processors it
# is played as and its kind of .deb.
platforms=$(sh "$root/tools/platforms.sh")
expected_files=$({
  printf '%s\n' SHA256SUMS "gjeje-$version-web.zip" "gjeje-$version-windows-x86_64.msi" \
    "gjeje-$version-windows-x86_64.zip" "gjeje-$version.tar.gz" "gjeje_$debian_version.debian.tar.xz" \
    "gjeje_$debian_version.dsc" "gjeje_$version.orig.tar.gz"
  while read -r arch machine _; do
    printf '%s\n' "gjeje-$version-linux-$machine.tar.gz" "gjeje_${own_version}_$arch.deb"
  done <<<"$platforms"
} | LC_ALL=C sort)
# A signed release adds two detached OpenPGP signatures, which SHA256SUMS
# does not list.
signatures=$(cd "$dist" && LC_ALL=C ls | grep '\.asc$' || true)
[ -z "$signatures" ] || [ "$signatures" = "SHA256SUMS.asc
gjeje-$version.tar.gz.asc" ] || stop "dist/ holds the signatures $signatures"
# A release made with DOWNLOAD adds winget's manifests, which SHA256SUMS
# does not list either.
files=$(cd "$dist" && LC_ALL=C ls | grep -v -e '\.asc$' -e '^winget$')
[ "$files" = "$expected_files" ] || stop "dist/ holds
$files
expected
$expected_files"
summed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort)
[ "$summed" = "$(echo "$files" | grep -v '^SHA256SUMS$')" ] || stop "SHA256SUMS lists $summed"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || stop "sha256sum -c SHA256SUMS"
echo "SHA256SUMS verifies every other file of dist/"

tracked=$(cd "$root" && git ls-files | grep -v '^debian/' | LC_ALL=C sort)
packed=$(tar -tzf "$dist/gjeje-$version.tar.gz" | grep -v '/$' | sed "s|^gjeje-$version/||" |
  LC_ALL=C sort)
[ "$packed" = "$tracked" ] || stop "the source tarball differs from what git tracks:
$(diff <(echo "$tracked") <(echo "$packed") 2>/dev/null || echo "$packed")"
# Bytes 3 to 7 of a gzip header: the flags (a name would set 0x08), then the time.
[ "$(od -An -tx1 -j3 -N5 "$dist/gjeje-$version.tar.gz" | tr -d ' ')" = 0000000000 ] ||
  stop "the source tarball's gzip header holds a name or a time"
times=$(tar --utc -tvzf "$dist/gjeje-$version.tar.gz" | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "$(date -u -d "@$released" '+%F %H:%M')" ] ||
  stop "the source tarball's members are not all of the release's time: $times"
echo "the source tarball holds every tracked file but debian/, and nothing else, all of the release's time"

cmp "$dist/gjeje-$version.tar.gz" "$dist/gjeje_$version.orig.tar.gz" ||
  stop "the .orig tarball is not the source tarball"
(cd "$work" && dpkg-source -x "$dist/gjeje_$debian_version.dsc" unpacked >"$work/dpkg-source.log" 2>&1) ||
  stop "dpkg-source -x gjeje_$debian_version.dsc: $(cat "$work/dpkg-source.log")"
tar -xzf "$dist/gjeje-$version.tar.gz" -C "$work"
(cd "$root" && git ls-files -z debian | xargs -0 cp --parents -t "$work/gjeje-$version")
# dpkg-source records in .pc/ the patches it applied: none.
diff -r --exclude=.pc "$work/gjeje-$version" "$work/unpacked" >"$work/source.diff" ||
  stop "the source package unpacks otherwise than the source tarball with debian/: $(cat "$work/source.diff")"
[ "$(dpkg-source --print-format "$work/unpacked")" = "3.0 (quilt)" ] || stop "the source package is not 3.0 (quilt)"
echo "the source package unpacks into the source tarball's tree and debian/, its .orig the source tarball"
# Every holder and licence of the .orig's files, in the package's own
# copyright file, as ftp-master reads them.
/usr/bin/python3 "$root/tests/release/copyright_check.py" "$work/unpacked/debian/copyright" "$work/gjeje-$version" ||
  stop "debian/copyright lacks a holder or a licence of the .orig"
rm -rf --one-file-system "$work/unpacked" "$work/gjeje-$version"

bash "$root/tests/release/lintian.sh" "$dist"

# The glibc version that the C library of the cross compiler TRIPLET was
# built from: its cross package's Built-Using.
glibc_built_into() {
  local package
  package=$(dpkg-query -S "/usr/$1/lib/libc.a" | cut -d: -f1)
  dpkg-query -W -f='${Built-Using}' "$package" | sed -n 's/.*glibc (= \([^)]*\)).*/\1/p'
}
# A static program of the compiler COMPILER (- : the machine's own), with
# its data read-only after start: static-pie, with full RELRO, where the C
# library has the start file for it; where it has none (Debian's 32-bit
# ARM and RISC-V ones), the program alone sits at a fixed address, with
# nothing to bind.
static_program() {
  local headers compiler=g++
  [ "$2" = - ] || compiler=$2-g++
  headers=$(readelf -lhd "$1")
  ! grep -q -E 'INTERP|NEEDED' <<<"$headers" && grep -q 'GNU_RELRO' <<<"$headers" || return 1
  if [[ $("$compiler" -print-file-name=rcrt1.o) == /* ]]; then
    grep -q 'Type: *DYN' <<<"$headers" && grep -q 'BIND_NOW' <<<"$headers"
  else
    grep -q 'Type: *EXEC' <<<"$headers"
  fi
}
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }

# The listing's file is named after its id, which the identity writes.
app_id=$(sed -n 's|^  <id>\([^<]*\)</id>$|\1|p' "$root/desktop/gjeje.metainfo.xml.in")
[ -n "$app_id" ] || stop "desktop/gjeje.metainfo.xml.in has no id on a line of its own"
expected_deb='./usr/games/gjeje
./usr/share/applications/gjeje.desktop
./usr/share/doc/gjeje/README.md.gz
./usr/share/doc/gjeje/changelog.Debian.gz
./usr/share/doc/gjeje/changelog.gz
./usr/share/doc/gjeje/copyright
./usr/share/icons/hicolor/scalable/apps/gjeje.svg
./usr/share/man/man6/gjeje.6.gz
./usr/share/man/sq/man6/gjeje.6.gz
./usr/share/metainfo/'$app_id'.metainfo.xml'
hardening_options=$(hardening-check --help 2>&1 || true)
while read -r arch machine compiler _ _ kind <&3; do
  deb="$dist/gjeje_${own_version}_$arch.deb"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || stop "$deb is not for $arch"
  [ "$(dpkg-deb -f "$deb" Version)" = "$own_version" ] || stop "$deb is not of the project's revision $own_version"
  files=$(dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ { print $6 }')
  expected=$expected_deb
  # A static program's link, overridden with its reason: its package's
  # alone.
  [ "$kind" != static ] || expected=$(printf '%s\n./usr/share/lintian/overrides/gjeje\n' "$expected" | LC_ALL=C sort)
  [ "$files" = "$expected" ] || stop "$deb holds
$files
expected
$expected"
  dpkg-deb --extract "$deb" "$work/$arch"
  grep -q '^License: Expat$' "$work/$arch/usr/share/doc/gjeje/copyright" ||
    stop "the $arch copyright file names no licence"
  zcat "$work/$arch/usr/share/doc/gjeje/changelog.gz" | cmp -s - "$root/NEWS" ||
    stop "the $arch package's upstream changelog is not NEWS"
  if [ "$kind" = static ]; then
    # The tarball's kind of program, holding the glibc that its Built-Using
    # names, whose licence the copyright file gives.
    static_program "$work/$arch/usr/games/gjeje" "$compiler" || stop "the $arch program is not static with RELRO"
    built_using="glibc (= $(glibc_built_into "$compiler"))"
    [ "$(dpkg-deb -f "$deb" Built-Using)" = "$built_using" ] ||
      stop "the $arch package's Built-Using is not $built_using: $(dpkg-deb -f "$deb" Built-Using)"
    grep -q 'LGPL-2.1' "$work/$arch/usr/share/doc/gjeje/copyright" ||
      stop "the $arch copyright file does not give the C library's licence"
    # The tarball's very program: its build's id.
    tar -xOzf "$dist/gjeje-$version-linux-$machine.tar.gz" "gjeje-$version-linux-$machine/bin/gjeje" \
      >"$work/$machine-program"
    [ -n "$(build_id "$work/$machine-program")" ] &&
      [ "$(build_id "$work/$arch/usr/games/gjeje")" = "$(build_id "$work/$machine-program")" ] ||
      stop "the $arch program is not the $machine tarball's: its build id is not"
    continue
  fi
  # The stack protector and control-flow protection read "not found" when
  # no function needs a canary and the C runtime is not marked: not failures.
  # Branch protection (BTI and PAC, which Debian 13's hardening-check asks
  # of every program) is AArch64's alone.
  # hardening-check disassembles with the objdump on PATH: the one for ARM there.
  mkdir "$work/$arch-tools"
  [ "$compiler" = - ] || ln -s "$(command -v "$compiler-objdump")" "$work/$arch-tools/objdump"
  skips=(--nostackprotector --nocfprotection)
  [ "$arch" != amd64 ] || ! grep -q -e --nobranchprotection <<<"$hardening_options" ||
    skips+=(--nobranchprotection)
  PATH="$work/$arch-tools:$PATH" hardening-check "${skips[@]}" \
    "$work/$arch/usr/games/gjeje" || stop "the $arch program is not hardened"
done 3<<<"$platforms"
echo "every .deb holds the game, its two pages, its desktop files, copyright, NEWS as its changelog and the Debian one"

share="$work/amd64/usr/share"
report=$(desktop-file-validate "$share/applications/gjeje.desktop" 2>&1) &&
  [ -z "$report" ] || stop "desktop-file-validate: $report"
echo "desktop-file-validate: nothing to say"
# Nothing to say, but where the validator is older than the listing's
# <developer> (AppStream 1.0's, which asks for it): AppStream 0.16,
# Debian 12's, takes it for a tag it does not know.
kept=
dpkg --compare-versions "$(appstreamcli --version | sed -n 's/^AppStream version: //p')" ge 1.0 ||
  kept="I: $app_id:$(grep -n '<developer id=' "$root/desktop/gjeje.metainfo.xml.in" | cut -d: -f1): unknown-tag developer"
report=$(appstreamcli validate-tree --pedantic --no-net --no-color "$work/amd64" 2>&1 |
  sed -n 's/^ *\([EWIP]: \)/\1/p' || true)
[ "$report" = "$kept" ] || stop "appstreamcli validate-tree --pedantic: $report"
echo "appstreamcli validate-tree --pedantic: nothing to say${kept:+ but that it does not know <developer>}"
grep -q "<release version=\"$version\" date=\"$day\"/>" \
  "$share/metainfo/$app_id.metainfo.xml" ||
  stop "the AppStream release is not NEWS's"
grep -q '^<?xml' <<<"$(head -n 1 "$share/icons/hicolor/scalable/apps/gjeje.svg")" ||
  stop "the icon is not an SVG"

# A whole game in an empty root: the program alone, so no C library.
ten_zeros=$(python3 - "$root/tests/game" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import player
sys.stdout.buffer.write(player.ten_zeros_transcript(b"\n"))
EOF
)
while read -r _ processor compiler emulator cpus _ <&3; do
  tarball="$dist/gjeje-$version-linux-$processor.tar.gz"
  top="gjeje-$version-linux-$processor"
  mkdir "$work/tarball-$processor" "$work/root-$processor"
  tar -xzf "$tarball" -C "$work/tarball-$processor"
  program="$work/tarball-$processor/$top/bin/gjeje"
  static_program "$program" "$compiler" || stop "the $processor program is not static with RELRO"
  # Each processor's program as its root runs it, on the first processor
  # its row names, and the glibc that the program holds: the native
  # libc6-dev's, or the one that the cross compiler's own C library was
  # built from.
  if [ "$compiler" = - ]; then
    set -- /gjeje
    libc=$(dpkg-query -W -f='${source:Version}' libc6-dev:amd64)
  else
    set -- "/$emulator" /gjeje
    [ "$cpus" = - ] || set -- "/$emulator" -cpu "${cpus%%,*}" /gjeje
    libc=$(glibc_built_into "$compiler")
    cp "$(command -v "$emulator")" "$work/root-$processor/"
  fi
  cp "$program" "$work/root-$processor/gjeje"
  played=$(printf '0\n%.0s' 1 2 3 4 5 6 7 8 9 10 | chroot "$work/root-$processor" "$@") ||
    stop "the $processor program in an empty root ended with status $? (132: an illegal instruction)"
  [ "$played" = "$ten_zeros" ] || stop "the $processor program in an empty root wrote
$played"
  docs="$work/tarball-$processor/$top/share/doc/gjeje"
  cmp -s "$docs/glibc/LGPL-2.1" /usr/share/common-licenses/LGPL-2.1 ||
    stop "the $processor tarball lacks the LGPL-2.1 text"
  grep -q 'GNU C Library' "$docs/glibc/copyright" || stop "the $processor tarball lacks glibc's copyright"
  grep -q "apt-get source glibc=$libc" "$docs/glibc/NOTICE" &&
    grep -q "gjeje-$version.tar.gz" "$docs/glibc/NOTICE" ||
    stop "the $processor tarball's notice names no source for glibc $libc or for gjeje"
  test -f "$docs/LICENSE" || stop "no LICENSE in $tarball"
done 3<<<"$platforms"
echo "every portable program is static and plays a whole game alone in an empty root"
echo "every portable tarball carries the C library's licence, copyright and source"

# A program as the processors of its row run it (the 32-bit ARM ones as
# the first Raspberry Pi's ARM1176 and a Pi 2's Cortex-A7): the static
# .deb's and the tarball's each play the games that the other builds'
# suites play end to end, on a pipe and on a terminal.
while read -r arch processor _ emulator cpus kind <&3; do
  [ "$cpus" != - ] || continue
  programs=("$work/tarball-$processor/gjeje-$version-linux-$processor/bin/gjeje")
  [ "$kind" != static ] || programs+=("$work/$arch/usr/games/gjeje")
  for program in "${programs[@]}"; do
    for cpu in ${cpus//,/ }; do
      for scenario in binary-search ten-zeros stdout-gone terminal; do
        python3 "$root/tests/game/player.py" "$scenario" --newline lf -- "$emulator" -cpu "$cpu" "$program" ||
          stop "${program#"$work/"} on the $cpu: $scenario"
      done
    done
  done
  echo "the $arch programs play on the ${cpus//,/ and the }"
done 3<<<"$platforms"
# The emulated ARM1176 has no ARMv7 instructions: Debian's armhf code (here
# its dynamic loader, run as a program) dies of the first one (SIGILL,
# status 128 + 4), so the games above show that the programs hold none.
loader=/usr/arm-linux-gnueabihf/lib/ld-linux-armhf.so.3
qemu-arm-static -cpu cortex-a7 "$loader" --help >/dev/null 2>&1 || stop "armhf's $loader does not run on the Cortex-A7"
# Its status through sh, which says nothing of the signal that ended it.
status=$(sh -c 'qemu-arm-static -cpu arm1176 "$1" --help >/dev/null 2>&1; echo $?' - "$loader")
[ "$status" = 132 ] || stop "armhf's $loader on the ARM1176 ended with status $status, not with an illegal instruction"
echo "the ARM1176 refuses Debian's armhf code (ARMv7), as a Pi 1 does"

# The README's apt line for Debian's machines, word for word, in DIST, on
# each processor that dpkg may answer: it names exactly that processor's
# .deb, and on any other, none. sudo and dpkg are stand-ins here, sudo
# printing what it would run; `make piuparts` runs the line for real.
line=$(grep -o 'sudo apt install \./gjeje_[^`]*' README.md | head -n 1)
[ -n "$line" ] || stop "README.md names no apt install line for the .debs"
mkdir "$work/stand-ins"
printf '#!/bin/sh\nprintf "%%s\\n" "$@"\n' >"$work/stand-ins/sudo"
printf '#!/bin/sh\n[ "$1" = --print-architecture ] && echo "$ARCH"\n' >"$work/stand-ins/dpkg"
chmod +x "$work/stand-ins"/*
for arch in $(cut -d' ' -f1 <<<"$platforms") i386; do
  named=$(cd "$dist" && ARCH=$arch PATH="$work/stand-ins:$PATH" bash -c "$line" | tr '\n' ' ')
  expected="apt install ./gjeje_${own_version}_$arch.deb "
  [ $arch != i386 ] || expected="apt install ./gjeje_*_i386.deb "
  [ "$named" = "$expected" ] || stop "on $arch, the README's '$line' runs: $named"
done
echo "the README's '$line' names each processor's .deb, and on another none"

# The README's route for the x86_64 tarball, word for word, into a
# throwaway HOME: then a login shell (Debian's ~/.profile) finds the game,
# and the menu (XDG's data folders under ~/.local/share) its entry and icon.
route=$(grep -o 'mkdir -p ~/.local && tar [^`]*' README.md | head -n 1)
[ -n "$route" ] || stop "README.md names no command that unpacks the tarball into ~/.local"
home="$work/home"
mkdir "$home"
(cd "$dist" && HOME=$home bash -c "$route")
found=$(env -i HOME="$home" PATH=/usr/bin:/bin sh -c '. /etc/skel/.profile; command -v gjeje')
[ "$found" = "$home/.local/bin/gjeje" ] || stop "after '$route', a login shell finds gjeje at '$found'"
entry="$home/.local/share/applications/gjeje.desktop"
[ -f "$entry" ] && grep -qx 'Exec=gjeje' "$entry" || stop "after '$route', no menu entry at $entry"
[ -f "$home/.local/share/icons/hicolor/scalable/apps/gjeje.svg" ] || stop "after '$route', no icon where the menu looks"
played=$(printf '0\n%.0s' 1 2 3 4 5 6 7 8 9 10 | "$found")
[ "$played" = "$ten_zeros" ] || stop "the game unpacked into ~/.local wrote
$played"
echo "the README's ~/.local route: a login shell finds the game, the menu its entry and icon"

grep -q '/LICENSE.txt$' <<<"$(unzip -Z1 "$dist/gjeje-$version-windows-x86_64.zip")" || stop "no LICENSE.txt in the zip"
web=$(unzip -Z1 "$dist/gjeje-$version-web.zip" | LC_ALL=C sort | tr '\n' ' ')
[ "$web" = "LICENSE THIRD-PARTY.txt gjeje.js icon-192.png icon-512.png icon-maskable-512.png icon.svg index.html manifest.webmanifest screenshot-narrow.webp screenshot-wide.webp style.css sw.js " ] ||
  stop "the web page's zip holds $web"
unzip -p "$dist/gjeje-$version-web.zip" THIRD-PARTY.txt | grep 'Rich Felker' >/dev/null ||
  stop "the web page's zip lacks the C library's notice"
# winget's manifests: those of dist/, if the release was made with a
# forge's address, and those that the release's installer gives for the
# forge that the tree's identity names, each against winget's rules and
# the installer itself.
if [ -e "$dist/winget" ]; then
  /usr/bin/python3 "$root/release/winget.py" check "$dist/winget" "$dist" || stop "dist/winget/ is not the installer's"
fi
forge=$(cd "$root" && python3 release/identity.py forge) || stop "the tree's forge's address is not known"
/usr/bin/python3 "$root/release/winget.py" write "$dist" "$forge" "$work/winget" >/dev/null &&
  /usr/bin/python3 "$root/release/winget.py" check "$work/winget" "$dist" || stop "winget's manifests for the installer"
grep -qxF "  InstallerUrl: $forge/releases/download/v$version/gjeje-$version-windows-x86_64.msi" \
  "$work/winget/manifests/g/GjejeDevelopers/Gjeje/$version/GjejeDevelopers.Gjeje.installer.yaml" ||
  stop "winget's installer manifest does not name the installer at its address"

grep -q $'\tLICENSE.txt\t' <<<"$(msiinfo export "$dist/gjeje-$version-windows-x86_64.msi" File)" ||
  stop "no LICENSE.txt in the installer"
echo "the licence is in every package"
