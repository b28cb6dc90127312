#!/bin/sh
# A release from a pushed version tag, in the steps of the forge's
# release workflow (.github/workflows/release.yml), each refusing a TAG
# that is not v and the release's version, and a placeholder for the
# maintainer's address, before it does anything; `build` refuses too a
# Debian packaging that names another forge's address than FORGE:
#   release/forge.sh build TAG FORGE
#       the release in dist/, with winget's manifests for the installer
#       that the release of TAG at FORGE, the forge's address of the project
#       (https://HOST/OWNER/REPO), holds; and its checks;
#       signed when the forge's secrets hold the signing settings (below)
#   release/forge.sh publish TAG
#       dist/, once its sums verify, published as the release named for the
#       version through the forge's client (gh, which takes GH_TOKEN and
#       GH_REPO from the forge), with NEWS's entry for the version as its
#       notes and every file of dist/; a draft until the last file is
#       there whole, so that a re-run after any failure uploads only what
#       is missing, was cut off or is not dist/'s byte for byte, and never
#       into a release of the tag that is not dist/'s
#   release/forge.sh page TAG
#       the page, unpacked from dist/'s zip into build-pages/site/, for the
#       forge's static pages
# The forge's secrets reach `build` in the environment. It takes them out
# of it at once, so that no step it runs inherits one, and writes them to
# files of a private folder only while they sign: for the check of the
# signing settings before anything is built, and for the signing itself
# (release/packages.py --sign) after the build; the folder is removed right
# after each, before any check or test runs, and on a signal too. A secret
# is never an argument, so that no process list shows it. A hosted runner
# has no token, so the Authenticode key is a file there too:
#   GJEJE_SIGN_CERT_PEM      the code-signing certificate and its chain (PEM)
#   GJEJE_SIGN_KEY_PEM       its key (PEM)
#   GJEJE_SIGN_PASSPHRASE    the key's passphrase, if it has one
#   GJEJE_GPG_SECRET_KEY     the OpenPGP secret key, armoured
#   GJEJE_GPG_PASSPHRASE     its passphrase, if it has one
# GJEJE_SIGN_TIMESTAMP, a time-stamp server's address, is no secret and
# passes through as it is. The certificate, its key and the OpenPGP key
# must all be there, unless GJEJE_UNSIGNED, the repository's variable, is
# yes: then the release is made unsigned, and says so.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

. tools/faults.sh
usage() {
  stop "usage: release/forge.sh build TAG FORGE | publish TAG | page TAG"
}

# The tag must name the version that every file of the release carries.
version_of() {
  version=$(cmake -P cmake/Version.cmake | cut -d' ' -f1)
  [ "$1" = "v$version" ] || stop "the tag $1 is not v$version, the version of NEWS's top heading: no release"
}

# The secrets, out of the environment and into the shell's own variables,
# which no command it runs inherits.
secrets_taken() {
  cert_pem=${GJEJE_SIGN_CERT_PEM:-} key_pem=${GJEJE_SIGN_KEY_PEM:-} key_pass=${GJEJE_SIGN_PASSPHRASE:-}
  gpg_secret=${GJEJE_GPG_SECRET_KEY:-} gpg_pass=${GJEJE_GPG_PASSPHRASE:-}
  unset GJEJE_SIGN_CERT_PEM GJEJE_SIGN_KEY_PEM GJEJE_SIGN_PASSPHRASE GJEJE_GPG_SECRET_KEY GJEJE_GPG_PASSPHRASE
}

# The keys removed, their agent stopped and their settings gone: after each
# signing, and on any way out.
private=
keys_removed() {
  if [ -n "$private" ]; then
    [ -z "${GNUPGHOME:-}" ] || gpgconf --kill all 2>/dev/null || true
    rm -rf --one-file-system "$private"
    private=
  fi
  unset GJEJE_SIGN_CERT GJEJE_SIGN_KEY GJEJE_SIGN_PASS_FILE GJEJE_GPG_KEY GJEJE_GPG_PASS_FILE GNUPGHOME
}
trap keys_removed EXIT
# sh runs no EXIT trap when a signal ends it, as a cancelled run's does.
for signal in HUP INT TERM; do
  # shellcheck disable=SC2064 # the signal's name, now
  trap "keys_removed; trap - EXIT; trap - $signal; kill -$signal \$\$" "$signal"
done

# COMMAND run with the secrets, each in a file of a private folder, and
# the settings of release/sign.py naming those files; all removed again
# as it ends, whatever its status.
with_keys() {
  private=$(mktemp -d)
  umask 077
  if [ -n "$cert_pem$key_pem" ]; then
    printf '%s\n' "$cert_pem" >"$private/cert.pem"
    printf '%s\n' "$key_pem" >"$private/key.pem"
    export GJEJE_SIGN_CERT="$private/cert.pem" GJEJE_SIGN_KEY="$private/key.pem"
    if [ -n "$key_pass" ]; then
      printf '%s' "$key_pass" >"$private/key.pass"
      export GJEJE_SIGN_PASS_FILE="$private/key.pass"
    fi
  fi
  if [ -n "$gpg_secret" ]; then
    export GNUPGHOME="$private/gnupg"
    mkdir "$GNUPGHOME"
    printf '%s\n' "$gpg_secret" >"$private/gpg.key"
    gpg --batch --quiet --import "$private/gpg.key" 2>/dev/null || stop "GJEJE_GPG_SECRET_KEY holds no OpenPGP key gpg can import"
    GJEJE_GPG_KEY=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
    [ -n "$GJEJE_GPG_KEY" ] || stop "GJEJE_GPG_SECRET_KEY holds no secret key"
    export GJEJE_GPG_KEY
    if [ -n "$gpg_pass" ]; then
      printf '%s' "$gpg_pass" >"$private/gpg.pass"
      export GJEJE_GPG_PASS_FILE="$private/gpg.pass"
    fi
  fi
  umask 022
  signed=0
  "$@" || signed=$?
  keys_removed
  return $signed
}

# The maintainer's address and the forge's, as the Debian packaging
# carries them (release/identity.py): a placeholder for the maintainer's
# address stops the release, and so, for a build, does a packaging that
# names another forge's address than FORGE, or none, naming the file.
identity_checked() {
  said=$(python3 release/identity.py check "$@" 2>&1) || stop "${said#FAIL: identity.py: }"
}

# NEWS's entry for VERSION: the lines after its heading, up to the next.
news_entry() {
  awk -v heading="* gjeje $1," '
    index($0, "* gjeje ") == 1 { inside = index($0, heading) == 1; next }
    inside { print }' NEWS | sed -e '/./,$!d' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

case ${1:-} in
build)
  [ $# = 3 ] || usage
  version_of "$2"
  identity_checked "$3"
  # The release names the forge as the packaging writes it, which may
  # differ from the forge's own spelling in its capitals alone.
  forge=$(python3 release/identity.py forge) || exit 1
  # Signed unless the repository's variable GJEJE_UNSIGNED says yes: a
  # secret missing or misnamed would otherwise give a release with no
  # signature, and no word of it.
  case ${GJEJE_UNSIGNED:-} in
  yes)
    echo "::warning::an unsigned release: the repository variable GJEJE_UNSIGNED is yes, so no secret signs it"
    secrets_taken
    make packages FORGE="$forge"
    ;;
  "")
    missing=
    for name in GJEJE_SIGN_CERT_PEM GJEJE_SIGN_KEY_PEM GJEJE_GPG_SECRET_KEY; do
      eval "given=\${$name:-}"
      [ -n "$given" ] || missing="$missing $name"
    done
    [ -z "$missing" ] ||
      stop "no signing secret$missing in the release environment: set what is missing there (MAINTAINING.md, Signing), or the repository variable GJEJE_UNSIGNED to yes for an unsigned release"
    secrets_taken
    # Each key by a throwaway signature, before anything is built; then
    # the build, with no key; then the signing, with the keys again.
    # (Into a file, not through $(...): a subshell would hold the keys
    # beyond this shell's traps.)
    mkdir -p build-pages
    with_keys python3 release/sign.py check >build-pages/signatures
    GJEJE_SIGN_LATER=$(cat build-pages/signatures) make packages FORGE="$forge"
    with_keys env FORGE="$forge" /usr/bin/python3 release/packages.py --sign dist
    ;;
  *) stop "the repository variable GJEJE_UNSIGNED is \"$GJEJE_UNSIGNED\": yes, or unset" ;;
  esac
  make check-packages
  make distcheck
  ;;
publish)
  [ $# = 2 ] || usage
  version_of "$2"
  identity_checked
  [ -f dist/SHA256SUMS ] || stop "no release in dist/"
  mismatch=$(cd dist && sha256sum --quiet -c SHA256SUMS 2>/dev/null) ||
    stop "dist/'s files do not match its SHA256SUMS: $(echo "$mismatch" | head -n 1)"
  notes=$(news_entry "$version")
  [ -n "$notes" ] || stop "NEWS has no entry for $version"
  # Every file of dist/, winget's manifests included: the forge names each
  # by its base name, so two of one name would be one.
  files=$(find dist -type f | LC_ALL=C sort)
  twice=$(echo "$files" | sed 's|.*/||' | sort | uniq -d | head -n 1)
  [ -z "$twice" ] || stop "dist/ holds two files named $twice, which the release would hold as one"
  mkdir -p build-pages
  printf '%s\n' "$notes" >build-pages/notes.md
  # Once made, the release is a draft until every file is there, so that a
  # re-run after any failure finishes it: a release of the tag that exists
  # already must be this one (its SHA256SUMS dist/'s), and then only the
  # files it lacks whole are uploaded. A file counts as there only once the
  # forge has taken it whole and it is dist/'s own: its state "uploaded",
  # its size dist/'s and its SHA-256, which the forge computes as it takes
  # a file, the one dist/'s sums give. Any other asset of a name of dist/,
  # such as an upload cut off half-way, or a file of the right name and
  # size that another put in the draft, is deleted and uploaded again; in a
  # published release, whose files players may have already, such a file
  # stops the publish, named. Only "release not found" makes a new
  # release: any other failure of the client stops here, in its words.
  status=0
  held=$(gh release view "$2" --json isDraft,assets \
    --jq '.isDraft, (.assets[] | [.name, .state, .size, .digest] | @tsv)' 2>build-pages/view.err) || status=$?
  if [ $status = 0 ]; then
    draft=$(echo "$held" | head -n 1)
    assets=$(echo "$held" | tail -n +2)
    names=$(echo "$files" | sed 's|.*/||')
    for name in $(echo "$assets" | cut -f1); do
      echo "$names" | grep -qxF "$name" ||
        stop "the forge's release $2 holds $name, which dist/ has not: it is another release; nothing uploaded"
    done
    # Each asset whole, or in part, or another's: NAME STATE SIZE DIGEST,
    # a tab between.
    held='' parts=''
    tab=$(printf '\t')
    while IFS=$tab read -r name state size digest; do
      [ -n "$name" ] || continue
      file=$(echo "$files" | awk -F/ -v name="$name" '$NF == name')
      own="sha256:$(sha256sum <"$file" | cut -d' ' -f1)"
      if [ "$state" = uploaded ] && [ "$size" = "$(wc -c <"$file" | tr -d ' ')" ] && [ "$digest" = "$own" ]; then
        held="$held$name
"
      elif [ "$name" = SHA256SUMS ] && [ "$state" = uploaded ]; then
        # Sums the forge has taken whole, of whatever size, are another
        # release's unless they are dist/'s.
        stop "the forge's release $2 holds another SHA256SUMS than dist/'s: it is another release; nothing uploaded"
      elif [ "$state" = uploaded ] && [ "$draft" = false ]; then
        stop "the forge's published release $2 holds $name, which is not dist/'s (its SHA-256 is ${digest:-not known}, not $own): nothing uploaded"
      else
        parts="$parts $name:$state:$size:${digest:-none}"
      fi
    done <<EOF2
$assets
EOF2
    for part in $parts; do
      name=${part%%:*} rest=${part#*:}
      state=${rest%%:*} rest=${rest#*:}
      if [ "$state" = uploaded ]; then
        echo "the forge's release $2 holds $name whole, but not dist/'s (its SHA-256 is ${rest#*:}): deleted, to be uploaded again"
      else
        echo "the forge's release $2 holds $name in part ($state, ${rest%%:*} bytes): deleted, to be uploaded again"
      fi
      gh release delete-asset "$2" "$name" --yes
    done
    echo "the forge's release $2 is there already, with $(echo "$held" | grep -c . || true) of its files whole"
  elif grep -qx "release not found" build-pages/view.err; then
    gh release create "$2" --verify-tag --draft --title "gjeje $version" --notes-file build-pages/notes.md
    draft=true
    held=
  else
    stop "the forge's client could not say whether the release $2 is there: $(cat build-pages/view.err)"
  fi
  # SHA256SUMS alone first, and the rest after it: gh uploads the files of
  # one call side by side, in no fixed order, and a re-run tells this
  # release from another by its sums.
  sums='' rest=''
  for file in $files; do
    echo "$held" | grep -qxF "$(basename "$file")" && continue
    if [ "$file" = dist/SHA256SUMS ]; then sums=$file; else rest="$rest $file"; fi
  done
  [ -z "$sums" ] || gh release upload "$2" "$sums"
  if [ -n "$rest" ]; then
    # shellcheck disable=SC2086
    gh release upload "$2" $rest
  fi
  [ "$draft" = false ] || gh release edit "$2" --draft=false
  echo "published gjeje $version: $(echo "$files" | wc -l) files, $(echo "$sums $rest" | wc -w) of them uploaded now"
  ;;
page)
  [ $# = 2 ] || usage
  version_of "$2"
  [ -f "dist/gjeje-$version-web.zip" ] || stop "no dist/gjeje-$version-web.zip for the page"
  rm -rf --one-file-system build-pages/site
  mkdir -p build-pages
  python3 -m zipfile -e "dist/gjeje-$version-web.zip" build-pages/site
  [ -f build-pages/site/index.html ] || stop "the web page's zip holds no index.html at its top"
  echo "the page of gjeje $version, in build-pages/site/"
  ;;
*) usage ;;
esac
