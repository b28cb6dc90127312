#!/usr/bin/env bash
# Debian's uscan with the packaging's watch file, against a forge played on
# the loopback address: its releases list (the forge's API, as JSON) names
# a release newer than the packaging's, 1.0.0 and 1.1.0, each a source
# tarball with its detached OpenPGP signature beside it. The watch file is
# first turned to check signatures, as MAINTAINING.md's step for the
# release key does, with a throwaway key as the packaging's release key.
# uscan must find 1.1.0, download it and its .asc, verify it and give it
# as the .orig tarball; a tarball whose signature is of other bytes, or by
# another key, must be refused, and nothing given as the .orig tarball.
#   bash tests/release/uscan_test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  gpgconf --homedir "$work/gnupg" --kill all 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
# The forge's address as the packaging names it, https://HOST/OWNER/REPO,
# and its API's, which the watch file reads the releases from.
forge=$(GJEJE_TREE=$top python3 "$top/release/identity.py" forge)
repo=${forge#https://*/}
api=https://api.${forge#https://}
api=${api%%/"$repo"}/repos/$repo

# The packaging, as the source package holds it.
tree=$work/gjeje-1.0.0
mkdir -p "$tree"
(cd "$top" && cp --parents debian/changelog debian/watch "$tree/")
[[ $(dpkg-parsechangelog -l "$tree/debian/changelog" -SVersion) == 1.0.0-* ]] ||
  stop "debian/changelog is not of 1.0.0: this check serves 1.1.0 as the newer release"
[ "$(grep -c 'pgpmode=none' "$tree/debian/watch")" = 1 ] ||
  stop "debian/watch has no one pgpmode=none for the release key's step to turn into a signature check"
sed -i 's|pgpmode=none|pgpsigurlmangle=s%$%.asc%|' "$tree/debian/watch"

# Two throwaway keys: the release's, and another one.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
for name in release other; do
  gpg --batch --quiet --passphrase '' --quick-gen-key "gjeje $name <$name@gjeje.invalid>" ed25519 sign never 2>/dev/null
done
mkdir -p "$tree/debian/upstream"
gpg --batch --armor --export release@gjeje.invalid >"$tree/debian/upstream/signing-key.asc"
release_key=$(gpg --batch --with-colons --list-keys release@gjeje.invalid 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')

# The forge: its releases list and downloads, under one address.
site=$work/site
mkdir -p "$site/repos/$repo" "$work/served"
# A release's tarball and signature, by KEY, at the forge's download path.
release() {
  local version=$1 key=$2 folder="$site/$repo/releases/download/v$1"
  mkdir -p "$folder" "$work/served/gjeje-$version"
  echo "gjeje $version" >"$work/served/gjeje-$version/NEWS"
  tar -czf "$folder/gjeje-$version.tar.gz" -C "$work/served" "gjeje-$version"
  rm -f "$folder/gjeje-$version.tar.gz.asc"
  gpg --batch --quiet --local-user "$key@gjeje.invalid" --armor --detach-sign "$folder/gjeje-$version.tar.gz"
}
python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' >"$work/port"
port=$(cat "$work/port")
address=http://127.0.0.1:$port
# The forge's API lists each release with its assets' download addresses,
# the signature's too.
releases_list() {
  python3 - "$address/$repo" "$@" >"$site/repos/$repo/releases" <<'PY'
import json, sys
address, versions = sys.argv[1], sys.argv[2:]
json.dump([{"tag_name": "v" + version, "assets": [
    {"browser_download_url": f"{address}/releases/download/v{version}/gjeje-{version}.tar.gz{end}"}
    for end in ("", ".asc")]} for version in versions], sys.stdout, indent=1)
PY
}
sed -i -e "s|$api|$address/repos/$repo|" -e "s|$forge|$address/$repo|" "$tree/debian/watch"
grep -qF "$address/repos/$repo/releases" "$tree/debian/watch" && ! grep -q 'https://' "$tree/debian/watch" ||
  stop "debian/watch does not watch the forge's address $forge and its API's: $(cat "$tree/debian/watch")"
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1])' "$address/" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || stop "the forge's stand-in stopped: $(cat "$work/server.log")"
  sleep 0.1
done

# uscan in the packaging's tree, as a maintainer runs it, into a folder of
# its own; STATUS OUTPUT.
scan() {
  rm -rf --one-file-system "$work/out"
  mkdir "$work/out"
  (cd "$tree" && uscan --no-conf --verbose --destdir "$work/out" >"$work/uscan.log" 2>&1) && status=0 || status=$?
}

release 1.0.0 release
release 1.1.0 release
releases_list 1.1.0 1.0.0
scan
[ "$status" = 0 ] || stop "uscan failed ($status): $(cat "$work/uscan.log")"
grep -q 'Newest version of gjeje on remote site is 1.1.0, local version is 1.0.0' "$work/uscan.log" ||
  stop "uscan did not find 1.1.0: $(cat "$work/uscan.log")"
# gpgv (Debian 12's uscan) and sopv (Debian 13's) each name the key that
# made the signature they verified, in words of their own.
sed -n '/Verifying OpenPGP signature/,$p' "$work/uscan.log" | grep -q "$release_key" ||
  stop "uscan verified no signature by the release key $release_key: $(cat "$work/uscan.log")"
cmp "$work/out/gjeje_1.1.0.orig.tar.gz" "$site/$repo/releases/download/v1.1.0/gjeje-1.1.0.tar.gz" ||
  stop "uscan gave no .orig tarball of 1.1.0's bytes: $(ls "$work/out")"
echo "uscan finds 1.1.0 on the forge, verifies its signature by the release key and gives it as the .orig tarball"

# Refusals, each of a release 1.1.0 served otherwise.
refused() {
  local what=$1
  scan
  [ "$status" != 0 ] || stop "uscan took $what: $(cat "$work/uscan.log")"
  # gpgv's refusal, in uscan's words; sopv's, its exit status for no valid
  # signature (3).
  sed -n '/Verifying OpenPGP signature/,$p' "$work/uscan.log" |
    grep -E -q 'OpenPGP signature did not verify|sopv verify .* returned exit status 3$' ||
    stop "for $what, uscan said otherwise: $(cat "$work/uscan.log")"
  [ ! -e "$work/out/gjeje_1.1.0.orig.tar.gz" ] || stop "uscan gave $what as the .orig tarball"
}
folder=$site/$repo/releases/download/v1.1.0
echo "more" | gzip >>"$folder/gjeje-1.1.0.tar.gz"
refused "a tarball whose signature is of other bytes"
release 1.1.0 other
refused "a tarball signed by another key"
echo "uscan refuses a tarball whose signature is of other bytes, and one signed by another key"
