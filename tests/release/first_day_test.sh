#!/usr/bin/env bash
# A maintainer's first day, as MAINTAINING.md's "A release" walks it, from
# writing the identity to a published release, in a throwaway clone of
# HEAD under SCRATCH, removed afterwards, also on failure:
#   1. `make identity` with a forge whose owner has capitals,
#      https://github.com/Ana-Kola/gjeje, and a maintainer's address,
#      committed as a maintainer commits it; the tree reads them back;
#   2. `make test` passes there: the documents, and the release's scripts'
#      tests (the forge's jobs, uscan with the watch file) on that identity;
#   3. make ci's release checks, which name the forge, pass there: the
#      source tarball and its distcheck, the release with winget's
#      manifests for that forge's release, its checks, and the Debian
#      rebuild (root);
#   4. the release workflow on the clone's tag, rehearsed as the forge
#      plays it, github.repository in other capitals than the files
#      (ana-kola/Gjeje): the build signed with throwaway secrets, whose
#      signatures verify and whose winget manifests name the forge and
#      carry the signed installer's and zip's SHA-256; the provenance, of
#      every file published; the publish; the page (root).
# LAST_STEP stops after that stage (CI takes 2). Each stage's output is
# kept in SCRATCH-logs/, the clone's removed with it.
#   bash tests/release/first_day_test.sh [LAST_STEP] [SCRATCH]   (4; SCRATCH: build-first-day/)
set -euo pipefail
last=${1:-4}
top=$(realpath "$(dirname "$0")/../..")
. "$top/tools/scratch.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
case $last in 1 | 2 | 3 | 4) ;; *) stop "LAST_STEP is $last: 1, 2, 3 or 4" ;; esac
[ "$last" -lt 3 ] || [ "$(id -u)" = 0 ] || stop "stages 3 and 4 need root, for the chroots and the runner's root"
forge=https://github.com/Ana-Kola/gjeje
maintainer="Ana Kola <ana@gjeje-loja.al>"
# As the forge gives it: the account's and the repository's own capitals,
# which the maintainer need not have typed.
repository=ana-kola/Gjeje
# Each make here is the clone's own, out of the caller's make.
unset MAKEFLAGS MFLAGS MAKELEVEL
folder=$(realpath -m "${2:-$top/build-first-day}")
scratch_make "$folder-logs"
logs=$scratch
scratch_folder "$folder"
clone=$scratch/gjeje
# stage N WHAT COMMAND...: COMMAND in the clone, its output in logs/N.log,
# its end shown where it fails.
stage() {
  local number=$1 what=$2
  shift 2
  echo "== $number. $what"
  (cd "$clone" && "$@") >"$logs/$number.log" 2>&1 </dev/null ||
    { tail -n 80 "$logs/$number.log"; stop "stage $number, $what: $* failed (its log: $logs/$number.log)"; }
}

echo "== 1. a clone of HEAD, and the identity written into it"
git clone -q "$top" "$clone"
# Committed, unless the tree held it already.
(cd "$clone" && make --no-print-directory identity FORGE="$forge" MAINTAINER="$maintainer" &&
  { git diff --quiet ||
    git -c user.name="Ana Kola" -c user.email=ana@gjeje-loja.al commit -q -a -m "debian: the project's identity"; }) ||
  stop "make identity did not write the identity"
[ "$(cd "$clone" && python3 release/identity.py forge)" = "$forge" ] &&
  [ "$(cd "$clone" && python3 release/identity.py maintainer)" = "$maintainer" ] ||
  stop "the clone does not read back the identity written"
[ "$last" -gt 1 ] || exit 0

stage 2 "make test, on the maintainer's identity" make --no-print-directory test
[ "$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: release\.(identity|forge|uscan) [.]* +Passed' "$logs/2.log")" = 3 ] ||
  stop "make test did not pass release.identity, release.forge and release.uscan: $logs/2.log"
[ "$last" -gt 2 ] || exit 0

stage 3 "make ci's release checks, which name the forge" make --no-print-directory ci \
  STEPS="dist packages check-packages debian-rebuild"
winget=$(find "$clone/dist/winget" -name '*.installer.yaml')
grep -qF "  InstallerUrl: $forge/releases/download/v" "$winget" ||
  stop "the release's winget manifest does not name $forge: $(cat "$winget")"
[ "$last" -gt 3 ] || exit 0

version=$(cd "$clone" && cmake -P cmake/Version.cmake | cut -d' ' -f1)
secrets=$scratch/secrets
stage 4 "the release workflow on v$version, rehearsed for $repository" sh -c '
  git tag "v$1" && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline >/dev/null &&
  words=$(sh rehearsal/throwaway-secrets.sh make "$2") &&
  make --no-print-directory rehearse WORKFLOW=release.yml JOB=build REF="v$1" REPO="$3" SECRETS="$words" &&
  sh rehearsal/throwaway-secrets.sh verify "$2" build-rehearse/state/artifacts/1/release &&
  for job in provenance publish pages; do
    make --no-print-directory rehearse WORKFLOW=release.yml JOB=$job REF="v$1" REPO="$3" || exit 1
  done' - "$version" "$secrets" "$repository"
state=$clone/build-rehearse/state
release=$state/artifacts/1/release
# winget's manifests: the forge's release addresses, and the SHA-256 of
# the signed installer and zip that the release holds.
installer=$(find "$release/winget" -name '*.installer.yaml')
for package in "$release"/gjeje-"$version"-windows-x86_64.{msi,zip}; do
  name=$(basename "$package")
  sum=$(sha256sum "$package" | cut -d' ' -f1)
  grep -qxF "  InstallerUrl: $forge/releases/download/v$version/$name" "$installer" &&
    grep -qix "  InstallerSha256: $sum" "$installer" ||
    stop "winget's installer manifest does not give $name at $forge with its SHA-256 $sum: $(cat "$installer")"
done
# Every file of the published release is attested, by its SHA-256.
published=$state/releases/v$version/assets
[ -d "$published" ] && [ ! -e "$state/releases/v$version/draft" ] || stop "no published release v$version"
for asset in "$published"/*; do
  grep -q "^$(sha256sum "$asset" | cut -d' ' -f1)  dist/.*$(basename "$asset")$" "$state/attestations" ||
    stop "$(basename "$asset") is published without a provenance attestation"
done
[ "$(find "$release" -type f | wc -l)" = "$(find "$published" -type f | wc -l)" ] ||
  stop "the release published $(find "$published" -type f | wc -l) of the build's $(find "$release" -type f | wc -l) files"
[ -f "$state/pages/index.html" ] || stop "the page was not deployed"
echo "the first day: the identity written and read back, make test, the release's checks, and the release" \
  "workflow for $repository: signed, winget's sums the signed installer's and zip's, every file attested," \
  "published, the page deployed"
