#!/usr/bin/env bash
# release/forge.sh, the release workflow's two steps, in a throwaway copy
# of the tree with a stand-in release in dist/ and stand-ins for the
# forge's client (gh) and for make, which record what they were asked:
# publishing the right tag gives one release named for the version, with
# NEWS's entry as its notes, every file of dist/ whole, over whatever an
# earlier run left, and the page unpacked for the forge's pages; a tag that is not the version, a placeholder for the
# maintainer's address or a packaging of another forge, a dist/ whose sums do not verify and a download
# address that is not one stop both steps in one line, before anything is
# built or published.
#   bash tests/release/forge_test.sh
. "$(dirname "$0")/../preamble.sh"
# The release's own build runs this suite (its distcheck) with the signing
# settings and the forge's variables in the environment: none is this
# test's.
for name in $(env | sed -n 's/^\(GJEJE_[A-Z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

tree=$work/tree
mkdir -p "$tree/release" "$tree/cmake" "$tree/debian" "$work/bin"
cp "$top/release/forge.sh" "$top/release/identity.py" "$tree/release/"
mkdir -p "$tree/tools" && cp "$top/tools/faults.sh" "$tree/tools/"
cp "$top/cmake/Version.cmake" "$tree/cmake/"
cp "$top/NEWS" "$tree/"
(cd "$top" && cp --parents debian/changelog debian/control debian/copyright debian/upstream/metadata debian/watch \
  desktop/gjeje.metainfo.xml.in .github/CODEOWNERS "$tree/")
# A maintainer's own identity in the copy, whatever the tree holds; the
# refusals of placeholders and of other forges are planted below.
forge=https://github.com/ana/gjeje
(cd "$tree" && python3 release/identity.py write "$forge" "Ana Kola <ana@gjeje-loja.al>" >/dev/null) ||
  { echo "FAIL: the identity command wrote no identity into the copy"; exit 1; }
identity() { sed -i "s/<[^>]*>/<$1>/" "$tree/debian/control" "$tree/debian/changelog"; }
forge_files="debian/control debian/copyright debian/upstream/metadata debian/watch desktop/gjeje.metainfo.xml.in"
# The forge's address moved from FROM to TO, both https://HOST/OWNER/REPO,
# with its API's, https://api.HOST/repos/OWNER/REPO: a fault planted by
# hand, where the identity command would refuse it.
move_forge() {
  local from=${1#https://} to=${2#https://}
  (cd "$tree" && sed -i -e "s|https://$from|https://$to|g" \
    -e "s|https://api\.${from%%/*}/repos/${from#*/}|https://api.${to%%/*}/repos/${to#*/}|g" $forge_files)
}
version=$(cmake -P "$tree/cmake/Version.cmake" | cut -d' ' -f1)
# gh: the stateful stand-in for the forge, its releases under $work/forge;
# make: a stand-in that records what it was asked.
cp "$top/rehearsal/forge-client.sh" "$work/bin/gh"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/make.args"\n' "$work" >"$work/bin/make"
chmod +x "$work/bin/gh" "$work/bin/make"
export GH_STATE=$work/forge
# Each stand-in of a step of the build (make, and the tree's own signing
# check and signing step) keeps, under the step's name, the GJEJE_
# settings it was given and the files they name, and which folders of keys
# that any step was given are still there as it runs. With KILL_AT naming
# it, the step ends the build by a SIGTERM, as a cancelled run does, in the
# middle of its work.
export STEPS=$work
cat >"$work/step.sh" <<'EOF'
step=$1
env | grep '^GJEJE_' | sort >"$STEPS/$step.env"
for name in GJEJE_SIGN_CERT GJEJE_SIGN_KEY GJEJE_SIGN_PASS_FILE GJEJE_GPG_PASS_FILE; do
  eval "file=\${$name:-}"
  [ -z "$file" ] || { cp "$file" "$STEPS/$step.$name"; dirname "$file" >>"$STEPS/key-folders"; }
done
[ -z "${GNUPGHOME:-}" ] || dirname "$GNUPGHOME" >>"$STEPS/key-folders"
: >"$STEPS/$step.keys-left"
[ ! -e "$STEPS/key-folders" ] || sort -u "$STEPS/key-folders" | while read -r folder; do
  [ ! -e "$folder" ] || echo "$folder" >>"$STEPS/$step.keys-left"
done
[ "${KILL_AT:-}" != "$step" ] || { kill -TERM "$2" && sleep 1; }
EOF
echo 'sh "$STEPS/step.sh" "$1" $PPID' >>"$work/bin/make"
cat >"$tree/release/sign.py" <<'EOF'
import os, subprocess
subprocess.run(["sh", os.environ["STEPS"] + "/step.sh", "sign-check", str(os.getppid())], check=True)
print("authenticode openpgp")
EOF
cat >"$tree/release/packages.py" <<'EOF'
import os, subprocess, sys
with open(os.environ["STEPS"] + "/packages.args", "w", encoding="utf-8") as args:
    args.write("\n".join(sys.argv[1:]) + "\n")
subprocess.run(["sh", os.environ["STEPS"] + "/step.sh", "sign", str(os.getppid())], check=True)
EOF

# The stand-in release: a file, the page's zip and a winget manifest.
dist=$tree/dist
mkdir -p "$dist/winget/manifests"
echo "a package" >"$dist/gjeje_${version}_amd64.deb"
python3 - "$dist/gjeje-$version-web.zip" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as page:
    page.writestr("index.html", "<!doctype html><title>gjeje</title>\n")
EOF
echo "a manifest" >"$dist/winget/manifests/GjejeDevelopers.Gjeje.yaml"
(cd "$dist" && sha256sum -- gjeje* >SHA256SUMS)

# forge STEP ARGS...: the step in the copy, its words in $said, its
# status in $status.
forge() {
  rm -f "$work/make.args"
  status=0
  said=$(cd "$tree" && PATH=$work/bin:$PATH sh release/forge.sh "$@" 2>&1) || status=$?
}
release=$GH_STATE/releases/v$version
# What the forge holds of the release: its title, whether it is a draft,
# its files.
held() {
  [ -d "$release" ] || { echo "no release"; return; }
  # shellcheck disable=SC2046 # the files' names, as words
  echo "$(cat "$release/title"), $([ -e "$release/draft" ] && echo draft || echo published):" $(ls "$release/assets")
}
every_file="gjeje $version, published: GjejeDevelopers.Gjeje.yaml SHA256SUMS gjeje-$version-web.zip gjeje_${version}_amd64.deb"
uploads() { grep -c "^release upload " "$GH_STATE/calls" || true; }

forge publish "v$version"
[ "$status" = 0 ] || fail "publish v$version: status $status: $said"
[ "$(held)" = "$every_file" ] || fail "publish v$version left on the forge: $(held)"
# NEWS's entry, read here on its own: the lines between its heading and
# the next, without the blank lines around them.
notes=$(python3 - "$tree/NEWS" "$version" <<'EOF'
import sys
entries = open(sys.argv[1], encoding="utf-8").read().split("\n* gjeje ")
entry = next(part for part in entries if part.startswith(sys.argv[2] + ","))
print(entry.split("\n", 1)[1].strip("\n"))
EOF
)
[ "$(cat "$release/notes")" = "$notes" ] || fail "the release's notes are not NEWS's entry for $version"
echo "publish v$version: one release named for it, with NEWS's entry and every file of dist/"

# A publish over each state the forge can hold the tag's release in, one
# row each: the case; how the forge is set up (from nothing); the status
# the publish ends with; how many files it uploads. Every publish that
# passes ends with one published release holding each file of dist/ whole
# (its state uploaded, its size dist/'s), each uploaded once by it.
files_in_dist=$(find "$dist" -type f | wc -l)
stand_in() { (cd "$tree" && PATH=$work/bin:$PATH "$@" >/dev/null 2>&1) || true; }
make_none() { :; }
make_empty_draft() { stand_in gh release create "v$version" --verify-tag --draft --title "gjeje $version" --notes-file NEWS; }
make_cut_off() { stand_in env GH_FAIL=upload sh release/forge.sh publish "v$version"; }
make_whole_draft() { stand_in env GH_FAIL=edit sh release/forge.sh publish "v$version"; }
make_published() { stand_in sh release/forge.sh publish "v$version"; }
make_no_sums() {
  make_whole_draft
  rm "$release/assets/SHA256SUMS" "$release/states/SHA256SUMS"
}
# A file of dist/'s name and size, but not dist/'s, in the draft or in the
# published release, as someone else could put it there.
plant() { printf 'b package\n' >"$release/assets/gjeje_${version}_amd64.deb"; }
make_planted_draft() { make_whole_draft && plant; }
make_planted_published() { make_published && plant; }
make_other_sums() {
  make_published
  echo "another release's sums" >"$release/assets/SHA256SUMS"
}
# Each asset of the release that is not whole: its name, state and size.
not_whole() {
  local asset name
  for asset in "$release/assets"/*; do
    name=$(basename "$asset")
    [ "$(cat "$release/states/$name")" = uploaded ] && cmp -s "$asset" "$(find "$dist" -type f -name "$name")" ||
      echo "$name ($(cat "$release/states/$name"), $(wc -c <"$asset") bytes)"
  done
}
# The files that the calls since line FROM of the client's record uploaded.
uploaded_since() { tail -n +$(($1 + 1)) "$GH_STATE/calls" | sed -n 's/^release upload [^ ]* //p' | tr ' ' '\n' | grep . || true; }
while IFS='|' read -r case setup want_status want_uploads; do
  rm -rf "$GH_STATE"
  mkdir -p "$GH_STATE" && : >"$GH_STATE/calls"
  "make_$setup"
  before=$(wc -l <"$GH_STATE/calls")
  forge publish "v$version"
  uploaded=$(uploaded_since "$before" | wc -l)
  twice=$(uploaded_since "$before" | sort | uniq -d)
  [ "$status" = "$want_status" ] || fail "publish over $case: status $status, not $want_status: $said"
  [ "$uploaded" = "${want_uploads/all/$files_in_dist}" ] && [ -z "$twice" ] ||
    fail "publish over $case: $uploaded uploads${twice:+, $twice twice}, not $want_uploads: $said"
  if [ "$want_status" = 0 ]; then
    [ "$(held)" = "$every_file" ] && [ -z "$(not_whole)" ] || fail "publish over $case left: $(held); not whole: $(not_whole)"
  fi
done <<'EOF'
no release|none|0|all
an empty draft|empty_draft|0|all
a draft with a cut-off upload|cut_off|0|all
a whole draft|whole_draft|0|0
a draft with every file but its sums|no_sums|0|1
a draft with a planted file of dist/'s name and size|planted_draft|0|1
a published release|published|0|0
a published release with a planted file of dist/'s name and size|planted_published|1|0
another release's sums|other_sums|1|0
EOF
echo "publish over no release, an empty draft, a cut-off upload, a whole draft, a draft without its sums," \
  "a draft with a planted file, a published release: one whole release, each file uploaded once;" \
  "over another release's sums or a published planted file: refused"
# The sums go up alone, before any other file, so that an upload cut off
# anywhere leaves a draft that a re-run can tell from another release's.
rm -rf "$GH_STATE"
mkdir -p "$GH_STATE" && : >"$GH_STATE/calls"
forge publish "v$version"
[ "$(grep '^release upload ' "$GH_STATE/calls" | head -n 1)" = "release upload v$version dist/SHA256SUMS" ] ||
  fail "the first upload is not the sums alone: $(grep '^release upload ' "$GH_STATE/calls")"
echo "publish: SHA256SUMS uploaded alone, before the other files"

# The client failing otherwise than "release not found": the publish stops
# with its words, and makes no release.
rm -rf "$GH_STATE"
status=0
said=$(cd "$tree" && GH_FAIL=view PATH=$work/bin:$PATH sh release/forge.sh publish "v$version" 2>&1) || status=$?
[ "$status" != 0 ] && grep -q "HTTP 502: connection lost while on gh release view" <<<"$said" && [ ! -d "$release" ] ||
  fail "publish when the client fails: status $status, $(held): $said"
echo "publish when the client fails otherwise: stopped with the client's words, no release made"

# The page, unpacked for the forge's pages.
forge page "v$version"
[ "$status" = 0 ] && grep -q '<title>gjeje</title>' "$tree/build-pages/site/index.html" ||
  fail "the page is not laid out for the pages: $said"
echo "page v$version: the page's zip unpacked for the forge's pages"

# The forge's secrets, as the release workflow hands them over: a
# certificate and key, a passphrase, and a throwaway OpenPGP key. Only the
# signing check and the signing step are given files that hold them and
# the OpenPGP key's fingerprint, never the secrets themselves; the build
# and its checks get no key, no setting that names one and no folder of
# keys left on disk.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase "" --quick-gen-key "gjeje throwaway <forge@gjeje.invalid>" ed25519 sign 1d \
  2>"$work/gpg.log" || { cat "$work/gpg.log"; echo "FAIL: gpg made no throwaway key"; exit 1; }
fingerprint=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
gpg_key=$(gpg --batch --armor --export-secret-keys "$fingerprint")
gpgconf --kill all
steps_cleared() { rm -f "$work"/*.args "$work"/*.env "$work"/*.GJEJE_* "$work"/*.keys-left "$work/key-folders"; }
# signed_build [ENV...]: a build with the secrets, and ENV.
signed_build() {
  steps_cleared
  status=0
  said=$(cd "$tree" && env PATH="$work/bin:$PATH" GJEJE_SIGN_CERT_PEM="a certificate" GJEJE_SIGN_KEY_PEM="a key" \
    GJEJE_SIGN_PASSPHRASE="a passphrase" GJEJE_GPG_SECRET_KEY="$gpg_key" GJEJE_GPG_PASSPHRASE="" \
    GJEJE_SIGN_TIMESTAMP=http://timestamp.invalid/ "$@" sh release/forge.sh build "v$version" $forge 2>&1) ||
    status=$?
}
unset GNUPGHOME
signed_build
[ "$status" = 0 ] || fail "build v$version with the secrets: status $status: $said"
[ "$(cat "$work/make.args")" = "packages
FORGE=$forge
check-packages
distcheck" ] || fail "build asked make for: $(cat "$work/make.args")"
[ "$(cat "$work/packages.args" 2>/dev/null)" = "--sign
dist" ] || fail "build did not sign its release: $(cat "$work/packages.args" 2>/dev/null)"
for step in sign-check sign; do
  [ "$(cat "$work/$step.GJEJE_SIGN_CERT")" = "a certificate" ] && [ "$(cat "$work/$step.GJEJE_SIGN_KEY")" = "a key" ] &&
    [ "$(cat "$work/$step.GJEJE_SIGN_PASS_FILE")" = "a passphrase" ] || fail "$step was not given the secrets' files"
  grep -qx "GJEJE_GPG_KEY=$fingerprint" "$work/$step.env" || fail "$step was not given the OpenPGP key: $(cat "$work/$step.env")"
  grep -qx "GJEJE_SIGN_TIMESTAMP=http://timestamp.invalid/" "$work/$step.env" || fail "$step was not given the time-stamp server"
done
grep -qx "GJEJE_SIGN_LATER=authenticode openpgp" "$work/packages.env" ||
  fail "the build was not told the signatures to come: $(cat "$work/packages.env")"
for step in sign-check packages sign check-packages distcheck; do
  ! grep -q -e '_PEM=' -e 'PASSPHRASE=' -e 'SECRET_KEY=' "$work/$step.env" || fail "$step was given a secret itself"
done
for step in packages check-packages distcheck; do
  ! grep -q -e '^GJEJE_SIGN_\(CERT\|KEY\|PASS_FILE\)=' -e '^GJEJE_GPG_' "$work/$step.env" ||
    fail "make $step was given a signing setting: $(cat "$work/$step.env")"
  [ ! -s "$work/$step.keys-left" ] || fail "make $step ran beside the keys in $(cat "$work/$step.keys-left")"
done
! grep -q -e "a key" -e "a passphrase" <<<"$said" || fail "build showed a secret: $said"
while read -r folder; do
  [ ! -e "$folder" ] || fail "the secrets' folder $folder is still there"
done <"$work/key-folders"
echo "build v$version: the keys in files only for the check and the signing, never a secret itself, none for the build" \
  "or its checks"

# A cancelled run: a SIGTERM in the middle of the signing, or of the
# checks, ends the build with no key left anywhere.
for step in sign check-packages; do
  signed_build KILL_AT=$step
  [ "$status" != 0 ] || fail "build killed in $step: status 0"
  left=$(sort -u "$work/key-folders" | while read -r folder; do [ ! -e "$folder" ] || echo "$folder"; done)
  [ -z "$left" ] || fail "build killed in $step left the keys in $left"
done
echo "build v$version killed by SIGTERM while it signs and while it checks: no key left"

# Told unsigned by the repository's variable: built unsigned, saying so,
# and make given no signing setting even where a secret is set.
steps_cleared
status=0
said=$(cd "$tree" && PATH=$work/bin:$PATH GJEJE_UNSIGNED=yes GJEJE_GPG_SECRET_KEY="$gpg_key" \
  sh release/forge.sh build "v$version" $forge 2>&1) || status=$?
[ "$status" = 0 ] && grep -q "an unsigned release: the repository variable GJEJE_UNSIGNED is yes" <<<"$said" &&
  [ "$(head -n 1 "$work/make.args")" = packages ] && ! grep -q -e '^GJEJE_SIGN_' -e '^GJEJE_GPG_' "$work/packages.env" &&
  [ ! -e "$work/packages.args" ] ||
  fail "build with GJEJE_UNSIGNED=yes: status $status, make given $(cat "$work/packages.env" 2>/dev/null): $said"
echo "build v$version with GJEJE_UNSIGNED=yes: unsigned, and it says so"

# The forge's own spelling of its address, in other capitals than the
# packaging's, as GitHub gives its owner's: built, with the address as the
# packaging writes it.
steps_cleared
status=0
said=$(cd "$tree" && PATH=$work/bin:$PATH GJEJE_UNSIGNED=yes \
  sh release/forge.sh build "v$version" https://GitHub.com/Ana/Gjeje 2>&1) || status=$?
[ "$status" = 0 ] && [ "$(sed -n 2p "$work/make.args" 2>/dev/null)" = "FORGE=$forge" ] ||
  fail "build for the forge in other capitals: status $status, make given $(cat "$work/make.args" 2>/dev/null): $said"
echo "build v$version for https://GitHub.com/Ana/Gjeje: built, the forge named as the packaging writes it"

# Refusals: each in one line, before anything is published or built.
refused() {
  local what=$1 words=$2 calls
  shift 2
  rm -rf "$tree/build-pages"
  calls=$(grep -cEv "^release (view|download) " "$GH_STATE/calls" || true)
  forge "$@"
  [ "$status" != 0 ] && [ "$(wc -l <<<"$said")" = 1 ] && grep -q -- "$words" <<<"$said" ||
    fail "$what: not refused in one line saying $words: status $status, said: $said"
  [ "$(grep -cEv "^release (view|download) " "$GH_STATE/calls" || true)" = "$calls" ] && [ ! -e "$work/make.args" ] ||
    fail "$what: something was published or built"
}
refused "publish of another tag" "the tag v9.9.9 is not v$version" publish v9.9.9
refused "publish of a tag without v" "the tag $version is not v$version" publish "$version"
refused "build of another tag" "the tag v9.9.9 is not v$version" build v9.9.9 $forge
refused "build for an address that is not a forge's" "is not the project's, https://HOST/OWNER/REPO" build "v$version" \
  $forge/releases/
refused "an unknown step" "usage: release/forge.sh" frobnicate "v$version"
refused "build with no signing secret" \
  "no signing secret GJEJE_SIGN_CERT_PEM GJEJE_SIGN_KEY_PEM GJEJE_GPG_SECRET_KEY in the release environment" \
  build "v$version" $forge
GJEJE_SIGN_CERT_PEM="a certificate" GJEJE_SIGN_KEY_PEM="a key" refused "build with one signing secret missing" \
  "no signing secret GJEJE_GPG_SECRET_KEY in" build "v$version" $forge
GJEJE_UNSIGNED=no refused "build told unsigned but not by yes" "GJEJE_UNSIGNED is \"no\": yes, or unset" \
  build "v$version" $forge
identity gjeje@example.org
refused "publish with a placeholder address" "debian/control gives the maintainer's address as gjeje@example.org, a placeholder" \
  publish "v$version"
refused "build with a placeholder address" "debian/control gives the maintainer's address as gjeje@example.org" \
  build "v$version" $forge
sed -i "s/<[^>]*>/<ana@gjeje-loja.al>/" "$tree/debian/control"
refused "publish with a placeholder in the changelog" "debian/changelog gives the maintainer's address as gjeje@example.org" \
  publish "v$version"
identity ana@gjeje-loja.al
move_forge "$forge" https://forge.example/gjeje/gjeje
refused "build with the placeholder forge" \
  "debian/control names https://forge.example/gjeje/gjeje, which is not of the forge's address $forge" build "v$version" "$forge"
move_forge https://forge.example/gjeje/gjeje "$forge"
sed -i "s|$forge/releases|https://github.com/tjeter/gjeje/releases|" "$tree/debian/watch"
refused "build watching another repository's releases" \
  "debian/watch names https://github.com/tjeter/gjeje/releases" build "v$version" "$forge"
sed -i "s|https://github.com/tjeter/gjeje/releases|$forge/releases|" "$tree/debian/watch"
refused "build for another forge than the packaging's" \
  "debian/control names $forge, which is not of the forge's address https://forge.example/ana/gjeje" \
  build "v$version" https://forge.example/ana/gjeje
refused "build for another repository of the owner, in other capitals" \
  "debian/control names $forge, which is not of the forge's address https://github.com/Ana/Tjeter" \
  build "v$version" https://github.com/Ana/Tjeter
cp "$tree/debian/upstream/metadata" "$work/metadata"
: >"$tree/debian/upstream/metadata"
refused "build with no bug tracker" "debian/upstream/metadata does not name the forge's address $forge" build "v$version" "$forge"
cp "$work/metadata" "$tree/debian/upstream/metadata"
# A release of the tag that is another: its SHA256SUMS is not dist/'s, or
# it holds a file that dist/ has not.
make_other_sums
refused "publish into a release with other sums" "holds another SHA256SUMS than dist/'s" publish "v$version"
cp "$dist/SHA256SUMS" "$release/assets/" && echo "another file" >"$release/assets/gjeje-other.zip"
echo uploaded >"$release/states/gjeje-other.zip"
refused "publish into a release with another file" "holds gjeje-other.zip, which dist/ has not" publish "v$version"
rm -rf "$GH_STATE"
mkdir -p "$GH_STATE" && : >"$GH_STATE/calls"
mkdir -p "$dist/winget/other" && echo "a second" >"$dist/winget/other/GjejeDevelopers.Gjeje.yaml"
refused "publish of two files of one name" "two files named GjejeDevelopers.Gjeje.yaml" publish "v$version"
rm -rf "$dist/winget/other"
[ ! -d "$release" ] || fail "a refused publish made a release"
echo "changed" >>"$dist/gjeje_${version}_amd64.deb"
refused "publish of a dist/ whose sums fail" "do not match its SHA256SUMS" publish "v$version"
echo "a tag that is not the version, a placeholder maintainer or forge, another release of the tag, two files of one name," \
  "a dist/ whose sums fail, an address that is not one: refused"

[ "$failures" = 0 ] || exit 1
