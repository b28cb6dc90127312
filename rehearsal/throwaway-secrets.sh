#!/bin/sh
# Throwaway signing secrets for a rehearsal of the release's build job, of
# the kinds the forge's release environment holds (MAINTAINING.md,
# Signing), and the check of what a rehearsal signed with them. Never a
# publisher's keys: a CA of its own, made here, and an OpenPGP key that
# expires in a day.
#   rehearsal/throwaway-secrets.sh make DIR
#       the secrets in DIR (made anew, the user's alone), one file each,
#       and on standard output the SECRETS words for make rehearse
#   rehearsal/throwaway-secrets.sh verify DIR DIST
#       DIST's .msi and the .zip's gjeje.exe carry an Authenticode
#       signature that verifies against DIR's CA, and SHA256SUMS.asc and
#       the source tarball's .asc verify with DIR's OpenPGP key
set -eu
fault_prefix="FAIL: throwaway-secrets.sh: "
. "$(dirname "$0")/../tools/faults.sh"
# run COMMAND...: COMMAND, quiet unless it fails.
run() {
  said=$("$@" 2>&1) || stop "$1 failed: $said"
}
case ${1:-} in
make)
  [ $# = 2 ] || stop "usage: throwaway-secrets.sh make DIR | verify DIR DIST"
  dir=$2
  [ ! -e "$dir" ] || stop "$dir is there already: name a folder to make"
  mkdir -m 700 "$dir"
  dir=$(cd "$dir" && pwd)
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$dir/codesign.ext"
  run openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" \
    -subj "/CN=gjeje throwaway CA" -days 2 -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign
  run openssl req -newkey rsa:2048 -nodes -keyout "$dir/signer.key" -out "$dir/signer.csr" \
    -subj "/CN=gjeje throwaway publisher"
  run openssl x509 -req -in "$dir/signer.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/GJEJE_SIGN_CERT_PEM" -days 2 -extfile "$dir/codesign.ext"
  # The key under a passphrase, as a publisher's would be.
  openssl rand -hex 16 | tr -d '\n' >"$dir/GJEJE_SIGN_PASSPHRASE"
  run openssl pkcs8 -topk8 -in "$dir/signer.key" -out "$dir/GJEJE_SIGN_KEY_PEM" \
    -passout "file:$dir/GJEJE_SIGN_PASSPHRASE"
  export GNUPGHOME="$dir/gnupg"
  mkdir -m 700 "$GNUPGHOME"
  openssl rand -hex 16 | tr -d '\n' >"$dir/GJEJE_GPG_PASSPHRASE"
  run gpg --batch --pinentry-mode loopback --passphrase-file "$dir/GJEJE_GPG_PASSPHRASE" \
    --quick-gen-key "gjeje throwaway <rehearsal@gjeje.invalid>" ed25519 sign 1d
  run gpg --batch --pinentry-mode loopback --passphrase-file "$dir/GJEJE_GPG_PASSPHRASE" --armor \
    --output "$dir/GJEJE_GPG_SECRET_KEY" --export-secret-keys rehearsal@gjeje.invalid
  run gpg --batch --armor --output "$dir/gpg-public.asc" --export rehearsal@gjeje.invalid
  gpgconf --kill all 2>/dev/null || true
  rm -f "$dir/signer.key" "$dir/signer.csr" "$dir/ca.key"
  for name in GJEJE_SIGN_CERT_PEM GJEJE_SIGN_KEY_PEM GJEJE_SIGN_PASSPHRASE GJEJE_GPG_SECRET_KEY GJEJE_GPG_PASSPHRASE; do
    printf '%s=%s ' "$name" "$dir/$name"
  done
  echo
  ;;
verify)
  [ $# = 3 ] || stop "usage: throwaway-secrets.sh make DIR | verify DIR DIST"
  dir=$2 dist=$3
  scratch=$(mktemp -d)
  trap 'gpgconf --kill all 2>/dev/null || true; rm -rf --one-file-system "$scratch"' EXIT
  msi=$(find "$dist" -maxdepth 1 -name 'gjeje-*-windows-x86_64.msi')
  zip=$(find "$dist" -maxdepth 1 -name 'gjeje-*-windows-x86_64.zip')
  [ -n "$msi" ] && [ -n "$zip" ] || stop "$dist holds no Windows installer and .zip"
  python3 -m zipfile -e "$zip" "$scratch/zip"
  for signed in "$msi" "$scratch"/zip/*/gjeje.exe; do
    said=$(osslsigncode verify -CAfile "$dir/ca.pem" -in "$signed" 2>&1) ||
      stop "$(basename "$signed") does not verify against the throwaway CA: $(echo "$said" | tail -n 3)"
    echo "$(basename "$signed"): signed by the throwaway certificate, verified"
  done
  export GNUPGHOME="$scratch/gnupg"
  mkdir -m 700 "$GNUPGHOME"
  run gpg --batch --import "$dir/gpg-public.asc"
  for signature in "$dist/SHA256SUMS.asc" "$dist"/gjeje-*.tar.gz.asc; do
    [ -f "$signature" ] || stop "$dist holds no $(basename "$signature")"
    said=$(gpg --batch --verify "$signature" "${signature%.asc}" 2>&1) ||
      stop "$(basename "$signature") does not verify with the throwaway key: $said"
    echo "$(basename "$signature"): verified with the throwaway OpenPGP key"
  done
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || stop "$dist's files do not match its SHA256SUMS"
  echo "SHA256SUMS: every file of $dist matches"
  ;;
*) stop "usage: throwaway-secrets.sh make DIR | verify DIR DIST" ;;
esac
