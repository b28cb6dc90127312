#!/bin/sh
# Makes the whole release into DIST (`make packages` builds the Windows and
# portable trees first):
#   gjeje-V.tar.gz                 the source: every file that git tracks,
#                                  but the Debian packaging (debian/)
#   gjeje_V-R.dsc, gjeje_V.orig.tar.gz, gjeje_V-R.debian.tar.xz
#                                  the Debian source package, R the
#                                  revision of debian/changelog's top
#                                  entry: the source tarball, byte for
#                                  byte, and the packaging
#   gjeje_V-R~gjeje1_amd64.deb, _arm64.deb, _armhf.deb
#                                  the project's own .debs, below the
#                                  archive's revision R: amd64's and
#                                  arm64's built from that source package,
#                                  as Debian's builders do (arm64's
#                                  cross-built); armhf's, every 32-bit
#                                  Pi's, amd64's with the ARMv6 program
#   gjeje-V-linux-x86_64.tar.gz, gjeje-V-linux-aarch64.tar.gz,
#   gjeje-V-linux-armv6l.tar.gz    static programs, for any Linux; armv6l
#                                  (built on armel) for every 32-bit ARM
#   gjeje-V-windows-x86_64.zip     for Windows players
#   gjeje-V-windows-x86_64.msi     the Windows installer, of the .zip's files
#   gjeje-V-web.zip                the page that plays it in a browser
#   SHA256SUMS                     the sums of all the others
#   winget/                        given FORGE, the forge's address of the
#                                  project (https://HOST/OWNER/REPO):
#                                  winget's manifests for the .msi and the
#                                  .zip of its release vV (release/winget.py)
# (`make packages` builds the web page first too.)
# Given the publisher's signing settings (see release/sign.py), gjeje.exe is
# signed before it is packed into the .zip and the .msi, the .msi itself
# after, and SHA256SUMS and the source tarball get detached OpenPGP
# signatures (.asc, not in SHA256SUMS); a signed release is made only from
# its version's tag, vVERSION. Without them the release is unsigned.
# Every time stamp of the upstream files is the release's moment, NEWS's
# day at 12:00 UTC (cmake/Version.cmake); the Debian source package and
# the .debs take debian/changelog's top entry's, as dpkg-buildpackage does
# on a builder of Debian's: the same commit gives the same bytes on every
# route.
#   release/packages.sh [--check | --source | --source-package | --sign] DIST
# With --check, only what is checked before anything is built: DIST, the
# signing settings, and whether the tree is a commit (`make packages` runs
# it first). With --source, the source tarball alone, unsigned, in a DIST
# made anew (`make dist`); with --source-package, the Debian source package
# alone, unsigned (`make debian-armhf`), made in a folder of its own.
# A release whose keys must exist only while they sign (the forge's, from
# its secrets: release/forge.sh) is made in two runs. The first, with
# GJEJE_SIGN_LATER naming the signatures it is to have ("authenticode",
# "openpgp" or both) and no signing setting, builds everything and is
# checked as a signed release is; then `--sign DIST`, given the settings,
# signs what it built and lays the release out in DIST.
set -eu
mode=release
case ${1:-} in
--check) mode=check && shift ;;
--source) mode=source && shift ;;
--source-package) mode=source-package && shift ;;
--sign) mode=sign && shift ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build-deb"
[ $mode != source-package ] || work="$root/build-source-package"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# DIST is made anew: it must be a folder that may be removed
# (tools/scratch.sh), with nothing in it but a release's files.
bash -c '. "$1/tools/scratch.sh" && scratch_refuse "$2" "$3"' - "$root" "$1" "the release" || exit 1
dist=$(realpath -m "$1")
if [ -d "$dist" ]; then
  for file in "$dist"/* "$dist"/.*; do
    case ${file##*/} in
    . | .. | '*' | '.*' | gjeje-* | gjeje_* | SHA256SUMS | SHA256SUMS.asc | winget) ;;
    *) fail "refusing $1 as the release: it holds ${file##*/}, which no release has" ;;
    esac
  done
fi
cd "$root"
# Runs a command with its output in a log, shown only when it fails.
logged() {
  log=$1
  shift
  "$@" >"$log" 2>&1 || {
    cat "$log" >&2
    fail "$*; its log is $log"
  }
}

# The forge's address of the project, https://HOST/OWNER/REPO, if given.
if [ -n "${FORGE:-}" ] && ! echo "$FORGE" | grep -Eqx 'https://[^/]+/[^/]+/[^/]+'; then
  fail "FORGE=$FORGE is not the forge's address of the project, https://HOST/OWNER/REPO"
fi
# The settings are checked before anything is built, each key by a
# throwaway signature.
signing="  "
later=${GJEJE_SIGN_LATER:-}
[ $mode != sign ] || later=
case $mode in
source | source-package) ;;
*)
  signing=" $(python3 release/sign.py check) "
  if [ -n "$later" ]; then
    [ "$signing" = "  " ] ||
      fail "GJEJE_SIGN_LATER=\"$later\" with signing settings in the environment: the keys are for --sign alone"
    for word in $later; do
      case $word in
      authenticode | openpgp) ;;
      *) fail "GJEJE_SIGN_LATER=\"$later\" names $word: it takes authenticode, openpgp or both" ;;
      esac
    done
    signing=" $later "
  fi
  [ $mode != sign ] || [ "$signing" != "  " ] || fail "--sign with no signing settings in the environment: nothing to sign"
  ;;
esac
# The source tarball is every tracked file as the work tree holds it: so
# the tree must be the top of a clone that git can read, a signed one a
# commit, and an unsigned one says when it is not.
# git's own words when it refuses the tree: another user's clone, say.
if ! clone=$(git rev-parse --show-toplevel 2>&1); then
  fail "$root is not the top of a git clone that git reads, and the source tarball is the files git tracks: git says $(echo "$clone" | grep . | head -n 1)"
fi
if [ "$(realpath "$clone")" != "$root" ]; then
  fail "$root is not the top of a git clone, and the source tarball is the files git tracks: make the release from a clone"
fi
if ! changed=$(git status --porcelain --untracked-files=normal 2>&1); then
  fail "git cannot tell whether $root is a commit: $(echo "$changed" | grep . | tail -n 1)"
fi
changed=$(echo "$changed" | head -n 1 | cut -c4-)
if [ -n "$changed" ]; then
  if [ "$signing" != "  " ]; then
    fail "refusing to sign a release of a tree that is not a commit: $changed differs from HEAD or is not tracked; commit it, or remove it"
  fi
  echo "make packages: the source tarball holds uncommitted changes, such as $changed" >&2
fi
# The version and the moment of the release, from their one reader.
set -- $(cmake -P cmake/Version.cmake)
version=$1
SOURCE_DATE_EPOCH=$2
export SOURCE_DATE_EPOCH
# The Debian packages' version: the release's, with the revision of the
# packaging's top entry.
debian_version=$(dpkg-parsechangelog -SVersion)
case $debian_version in
"$version"-[0-9]*) ;;
*) fail "debian/changelog's top entry is $debian_version, not a Debian revision of the release $version: add one (dch -v $version-1)" ;;
esac
# The .debs' own: the project's revision of it, below the archive's.
own_version=$(sh release/own-revision.sh --version "$debian_version")
# A signed release is its version's tag: what players verify is what the
# tag names.
if [ "$signing" != "  " ] &&
  [ "$(git rev-parse -q --verify "refs/tags/v$version^{commit}" || true)" != "$(git rev-parse HEAD)" ]; then
  fail "refusing to sign a release of a commit that is not its version's tag v$version: tag it (git tag -s v$version) and make the release there"
fi
[ $mode != check ] || exit 0
if [ $mode = source ]; then
  rm -rf --one-file-system "$dist"
  mkdir -p "$dist"
  python3 release/archive.py source "$dist/gjeje-$version.tar.gz" "gjeje-$version" "$root"
  echo "the source tarball: $dist/gjeje-$version.tar.gz"
  exit 0
fi

source_tarball="$work/gjeje-$version.tar.gz"
# Everything of the release but its signatures and its layout in DIST.
build() {
  # Packed anew, so that nothing from an earlier release lingers.
  if [ $mode = release ]; then
    rm -f build-portable*/gjeje-*.tar.gz build-windows/gjeje-*.zip build-windows/gjeje-*.msi \
      build-web/gjeje-*.zip
    for preset in portable portable-arm64 portable-armel windows web; do
      logged "build-$preset/archive.log" cmake --build --preset "$preset" --target archive
    done
  fi

  rm -rf --one-file-system "$work"
  mkdir -p "$work"
  python3 release/archive.py source "$source_tarball" "gjeje-$version" "$root"

  # The Debian source package: the source tarball as the .orig tarball, byte
  # for byte, and the packaging that git tracks beside it, each file readable
  # by all and executable as git keeps it. Its moment, and the .debs', is the
  # changelog's, as on Debian's builders.
  cp "$source_tarball" "$work/gjeje_$version.orig.tar.gz"
  tar -xzf "$source_tarball" -C "$work"
  git ls-files -z debian | xargs -0 cp --parents -t "$work/gjeje-$version"
  chmod -R u+rw,go=u,go-w "$work/gjeje-$version/debian"
  logged "$work/dpkg-source.log" env -u SOURCE_DATE_EPOCH sh -c 'cd "$1" && dpkg-source -b "gjeje-$2"' sh "$work" "$version"
  if [ $mode = source-package ]; then
    rm -rf --one-file-system "$dist"
    mkdir -p "$dist"
    cp "$work/gjeje_$version.orig.tar.gz" "$work/gjeje_$debian_version.dsc" "$work/gjeje_$debian_version.debian.tar.xz" \
      "$dist/"
    rm -rf --one-file-system "$work"
    echo "the Debian source package: $dist/gjeje_$debian_version.dsc"
    exit 0
  fi

  # Each .deb from the source package, in a folder of its own, as Debian's
  # builders build it, but of the project's own revision
  # (release/own-revision.sh): arm64's cross-built, with its tests left to
  # the build, which runs none it cannot run.
  build_deb() {
    arch=$1
    shift
    mkdir "$work/$arch"
    logged "$work/$arch.log" env -u SOURCE_DATE_EPOCH sh -c 'cd "$1" && dpkg-source -x ../gjeje_$2.dsc gjeje &&
      sh "$3/release/own-revision.sh" gjeje && cd gjeje && shift 3 && dpkg-buildpackage -b --no-sign "$@"' \
      sh "$work/$arch" "$debian_version" "$root" "$@"
  }
  build_deb amd64
  build_deb arm64 -aarm64 -Pcross
  # The armhf one, every 32-bit Raspberry Pi's: amd64's with the armv6l
  # tarball's program (release/pi_deb.py).
  mkdir "$work/armhf"
  python3 release/pi_deb.py "$work/amd64/gjeje_${own_version}_amd64.deb" build-portable-armel/archive-stage/bin/gjeje \
    "$(cat build-portable-armel/glibc/VERSION)" "$work/armhf/gjeje_${own_version}_armhf.deb"
}

# What the first of two runs built, and the signatures it was built for.
built_for="$work/signatures"
if [ $mode = sign ]; then
  [ -f "$built_for" ] || fail "no release in $work to sign: make packages with GJEJE_SIGN_LATER first"
  [ "$(cat "$built_for")" = "$signing" ] ||
    fail "the release in $work was built to be signed with$(cat "$built_for")but the settings ask for$signing"
else
  build
  if [ -n "$later" ]; then
    echo "$signing" >"$built_for"
    echo "the release built in $work, to be signed: release/packages.sh --sign $dist"
    exit 0
  fi
fi

# The Windows files, signed: from the very files the unsigned ones are packed
# from, with only the signatures added.
windows="build-windows/gjeje-$version-windows-x86_64"
case $signing in
*" authenticode "*)
  signed="$root/build-windows/signed"
  rm -rf --one-file-system "$signed"
  mkdir -p "$signed"
  cp -R build-windows/archive-stage "$signed/stage"
  python3 release/sign.py authenticode build-windows/archive-stage/gjeje.exe "$signed/stage/gjeje.exe"
  top="gjeje-$version-windows-x86_64"
  python3 release/archive.py tree "$signed/stage" "$signed/$top.zip" "$top" "$root"
  python3 release/msi.py "$signed/stage" build-windows/gjeje.ico "$version" "$signed/unsigned.msi"
  python3 release/sign.py authenticode "$signed/unsigned.msi" "$signed/$top.msi"
  windows="$signed/$top"
  ;;
esac

# The release is laid out and signed beside DIST, and only then put in its
# place: a signature that fails leaves no DIST that could pass for one.
rm -rf --one-file-system "$dist"
staged="$work/dist"
rm -rf --one-file-system "$staged"
mkdir -p "$staged"
cp "$source_tarball" "$work/gjeje_$debian_version.dsc" "$work/gjeje_$version.orig.tar.gz" \
  "$work/gjeje_$debian_version.debian.tar.xz" "$work/amd64/gjeje_${own_version}_amd64.deb" \
  "$work/arm64/gjeje_${own_version}_arm64.deb" "$work/armhf/gjeje_${own_version}_armhf.deb" \
  "build-portable/gjeje-$version-linux-x86_64.tar.gz" \
  "build-portable-arm64/gjeje-$version-linux-aarch64.tar.gz" \
  "build-portable-armel/gjeje-$version-linux-armv6l.tar.gz" \
  "$windows.zip" "$windows.msi" "build-web/gjeje-$version-web.zip" "$staged/"
(cd "$staged" && sha256sum -- * >SHA256SUMS && cat SHA256SUMS)
case $signing in
*" openpgp "*)
  python3 release/sign.py openpgp "$staged/SHA256SUMS"
  python3 release/sign.py openpgp "$staged/gjeje-$version.tar.gz"
  ;;
esac
[ -z "${FORGE:-}" ] || /usr/bin/python3 release/winget.py write "$staged" "$FORGE" >/dev/null
mkdir -p "$(dirname "$dist")"
mv "$staged" "$dist"
# Named where they are now, in DIST.
[ -z "${FORGE:-}" ] || echo "winget's manifests: $(dirname "$(find "$dist/winget" -name '*.installer.yaml')")"
echo "the release: $dist"
