#!/usr/bin/env python3
"""Signs a release's files with the publisher's own keys, which come from
the environment at release time and from nowhere else:

    GJEJE_SIGN_CERT           the code-signing certificate (PEM or DER), with
                              any intermediate certificates after it
    GJEJE_SIGN_KEY            its key: a file, or a pkcs11: URI on a token
    GJEJE_SIGN_PKCS11_MODULE  the token's PKCS#11 module, for a pkcs11: key
    GJEJE_SIGN_PKCS11_ENGINE  OpenSSL's PKCS#11 engine (default: the one in
                              OpenSSL's engines folder, libengine-pkcs11-openssl)
    GJEJE_SIGN_PASS_FILE      a file holding the key's passphrase or the
                              token's PIN, if it needs one
    GJEJE_SIGN_TIMESTAMP      an RFC 3161 time-stamp server's URL (optional)
    GJEJE_GPG_KEY             the OpenPGP key to sign with (an id or a
                              fingerprint), from the keyring of GNUPGHOME or
                              the default one; its passphrase from gpg-agent,
                              or from the file GJEJE_GPG_PASS_FILE

A secret is never an argument of a command: passphrases and PINs are read
from their files by the signing tools themselves.

    sign.py settings               prints which signatures the settings ask for:
                                   "authenticode", "openpgp", both or none
    sign.py authenticode IN OUT    IN signed (a .exe or a .msi), as OUT
    sign.py openpgp FILE           FILE.asc, a detached armoured signature
"""
import os
import shutil
import subprocess
import sys


def fail(message):
    sys.exit("sign.py: " + message)


def setting(name):
    return os.environ.get(name, "")


def settings():
    """Which signatures the environment asks for, each checked whole."""
    asked = []
    if setting("GJEJE_SIGN_CERT") or setting("GJEJE_SIGN_KEY"):
        if not (setting("GJEJE_SIGN_CERT") and setting("GJEJE_SIGN_KEY")):
            fail("Authenticode needs both GJEJE_SIGN_CERT and GJEJE_SIGN_KEY")
        if setting("GJEJE_SIGN_KEY").startswith("pkcs11:") and not setting("GJEJE_SIGN_PKCS11_MODULE"):
            fail("a pkcs11: key needs GJEJE_SIGN_PKCS11_MODULE, the token's module")
        for name in ("GJEJE_SIGN_CERT", "GJEJE_SIGN_PASS_FILE", "GJEJE_SIGN_PKCS11_MODULE"):
            if setting(name) and not os.path.isfile(setting(name)):
                fail("%s names no file" % name)
        asked.append("authenticode")
    if setting("GJEJE_GPG_KEY"):
        if setting("GJEJE_GPG_PASS_FILE") and not os.path.isfile(setting("GJEJE_GPG_PASS_FILE")):
            fail("GJEJE_GPG_PASS_FILE names no file")
        asked.append("openpgp")
    return asked


def pkcs11_engine():
    if setting("GJEJE_SIGN_PKCS11_ENGINE"):
        return setting("GJEJE_SIGN_PKCS11_ENGINE")
    said = subprocess.run(["openssl", "version", "-e"], check=True, capture_output=True, text=True).stdout
    folder = said.split('"')[1] if '"' in said else ""
    return os.path.join(folder, "pkcs11.so")


def run(command):
    """Runs a signing tool; its own words are shown only when it fails, and
    they hold no secret, since none is on its command line."""
    done = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        fail("%s failed:\n%s%s" % (command[0], done.stdout, done.stderr))


def authenticode(source, output):
    key = setting("GJEJE_SIGN_KEY")
    command = ["osslsigncode", "sign", "-h", "sha256", "-n", "gjeje", "-certs", setting("GJEJE_SIGN_CERT")]
    if key.startswith("pkcs11:"):
        command += ["-pkcs11engine", pkcs11_engine(), "-pkcs11module", setting("GJEJE_SIGN_PKCS11_MODULE")]
    command += ["-key", key]
    if setting("GJEJE_SIGN_PASS_FILE"):
        command += ["-readpass", setting("GJEJE_SIGN_PASS_FILE")]
    if setting("GJEJE_SIGN_TIMESTAMP"):
        command += ["-ts", setting("GJEJE_SIGN_TIMESTAMP")]
    if os.path.exists(output):
        os.remove(output)
    run(command + ["-in", source, "-out", output])
    shutil.copymode(source, output)


def openpgp(path):
    signature = path + ".asc"
    if os.path.exists(signature):
        os.remove(signature)
    command = ["gpg", "--batch", "--yes", "--armor", "--detach-sign", "--local-user", setting("GJEJE_GPG_KEY")]
    if setting("GJEJE_GPG_PASS_FILE"):
        command += ["--pinentry-mode", "loopback", "--passphrase-file", setting("GJEJE_GPG_PASS_FILE")]
    run(command + ["--output", signature, path])


def main():
    what = sys.argv[1:2]
    asked = settings()
    if what == ["settings"]:
        print(" ".join(asked))
    elif what == ["authenticode"] and "authenticode" in asked:
        authenticode(*sys.argv[2:4])
    elif what == ["openpgp"] and "openpgp" in asked:
        openpgp(sys.argv[2])
    else:
        fail("usage: sign.py settings | authenticode IN OUT | openpgp FILE, with the settings it needs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
