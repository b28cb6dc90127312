#!/usr/bin/env python3
"""Signs a release's files with the publisher's own keys, which come from
the environment at release time and from nowhere else: the GJEJE_SIGN_*
settings for Authenticode and GJEJE_GPG_* for OpenPGP, each named in
MAINTAINING.md's "Signing".

A secret is never an argument of a command: passphrases and PINs are read
from their files by the signing tools themselves.

    sign.py check                  prints which signatures the settings ask
                                   for ("authenticode", "openpgp", both or
                                   none), once each setting is found to name
                                   what it must and each key has made a
                                   throwaway signature: a wrong PIN or
                                   passphrase stops here, before any build
    sign.py authenticode IN OUT    IN signed (a .exe or a .msi), as OUT
    sign.py openpgp FILE           FILE.asc, a detached armoured signature
"""
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse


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
                fail("%s: there is no file %s" % (name, setting(name)))
        asked.append("authenticode")
    if setting("GJEJE_GPG_KEY"):
        if setting("GJEJE_GPG_PASS_FILE") and not os.path.isfile(setting("GJEJE_GPG_PASS_FILE")):
            fail("GJEJE_GPG_PASS_FILE: there is no file %s" % setting("GJEJE_GPG_PASS_FILE"))
        asked.append("openpgp")
    return asked


def pkcs11_attribute(uri, name):
    """An attribute of a pkcs11: URI's path, such as its token or object."""
    for part in uri[len("pkcs11:"):].split("?", 1)[0].split(";"):
        key, _, value = part.partition("=")
        if key == name:
            return urllib.parse.unquote(value)
    return None


def tool(command, env=None):
    """Runs a command of the check; its status and all it said."""
    done = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL, env=env)
    return done.returncode, (done.stdout + done.stderr).strip()


def last_line(said):
    return said.splitlines()[-1] if said else ""


def check_token():
    """The token and the key object that a pkcs11: key names, found by the
    module, the object with the PIN of GJEJE_SIGN_PASS_FILE."""
    key, module = setting("GJEJE_SIGN_KEY"), setting("GJEJE_SIGN_PKCS11_MODULE")
    done = subprocess.run(["p11tool", "--provider", module, "--list-token-urls"], capture_output=True,
                          text=True, stdin=subprocess.DEVNULL, check=False)
    if done.returncode != 0:
        fail("GJEJE_SIGN_PKCS11_MODULE: %s does not load as a PKCS#11 module" % module)
    listed = done.stdout.split()
    token = pkcs11_attribute(key, "token")
    if token not in [pkcs11_attribute(url, "token") for url in listed]:
        fail("GJEJE_SIGN_KEY: the module finds no token %r" % token)
    # The PIN goes to p11tool through its environment, never its command line.
    env = dict(os.environ)
    if setting("GJEJE_SIGN_PASS_FILE"):
        with open(setting("GJEJE_SIGN_PASS_FILE"), encoding="utf-8") as pin:
            env["GNUTLS_PIN"] = pin.read().strip()
    done = subprocess.run(["p11tool", "--provider", module, "--login", "--list-privkeys",
                           "pkcs11:token=" + urllib.parse.quote(token)], capture_output=True, text=True,
                          env=env, stdin=subprocess.DEVNULL, check=False)
    if done.returncode != 0:
        fail("GJEJE_SIGN_PASS_FILE: the token %r does not take its PIN" % token)
    wanted = pkcs11_attribute(key, "object")
    found = [pkcs11_attribute(line.split()[-1], "object") for line in done.stdout.splitlines()
             if line.strip().startswith("URL:")]
    if wanted is not None and wanted not in found:
        fail("GJEJE_SIGN_KEY: the token %r holds no private key %r" % (token, wanted))


def check_authenticode(scratch):
    key = setting("GJEJE_SIGN_KEY")
    if key.startswith("pkcs11:"):
        check_token()
    elif not os.path.isfile(key):
        fail("GJEJE_SIGN_KEY: there is no file %s" % key)
    # A program of nothing, to sign: the MinGW-w64 compiler of the Windows
    # build makes it at once.
    with open(os.path.join(scratch, "scratch.c"), "w", encoding="ascii") as source:
        source.write("void start(void) {}\n")
    program = os.path.join(scratch, "scratch.exe")
    status, said = tool(["x86_64-w64-mingw32-gcc-posix", "-nostdlib", "-Wl,-e,start", "-o", program,
                         os.path.join(scratch, "scratch.c")])
    if status != 0:
        fail("a program to sign for the check could not be made: %s" % last_line(said))
    command = signing_command(program, os.path.join(scratch, "signed.exe"), timestamp=False)
    status, said = tool(command)
    # What names the culprit may come before osslsigncode's last line, which
    # differs between its versions: all it said is searched.
    if status != 0:
        if "key values mismatch" in said:
            fail("GJEJE_SIGN_CERT: the certificate is not GJEJE_SIGN_KEY's")
        if "bad password" in said or "bad decrypt" in said:
            fail("GJEJE_SIGN_PASS_FILE: the key file GJEJE_SIGN_KEY does not open with it")
        fail("GJEJE_SIGN_KEY: a throwaway signature with it failed (%s)" % last_line(said))


def check_openpgp(scratch):
    key = setting("GJEJE_GPG_KEY")
    status, _ = tool(["gpg", "--batch", "--list-secret-keys", key])
    if status != 0:
        fail("GJEJE_GPG_KEY: the keyring has no secret key %s" % key)
    probe = os.path.join(scratch, "probe")
    with open(probe, "w", encoding="ascii") as data:
        data.write("a throwaway signature\n")
    status, said = tool(openpgp_command(probe))
    if status != 0:
        culprit = "GJEJE_GPG_PASS_FILE" if setting("GJEJE_GPG_PASS_FILE") else "GJEJE_GPG_KEY"
        fail("%s: a throwaway signature with the OpenPGP key %s failed (%s)" % (culprit, key, last_line(said)))


def check():
    asked = settings()
    with tempfile.TemporaryDirectory(prefix="gjeje-sign-check-") as scratch:
        if "authenticode" in asked:
            check_authenticode(scratch)
        if "openpgp" in asked:
            check_openpgp(scratch)
    return asked


def need(*names):
    """Stops unless each tool NAME is on this machine, by the project's own
    lookup (tools/need.sh), whose one line names the tool's package."""
    lookup = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "need.sh")
    found = subprocess.run(["sh", lookup, "sign.py", *names], capture_output=True, text=True, check=False)
    if found.returncode != 0:
        sys.exit(found.stderr.strip())  # need.sh's line names sign.py already


def need_tools(asked):
    """The tools of the signatures ASKED, before any of them runs."""
    tools = []
    if "authenticode" in asked:
        tools += ["osslsigncode", "x86_64-w64-mingw32-gcc-posix"]
        if setting("GJEJE_SIGN_KEY").startswith("pkcs11:"):
            tools.append("p11tool")
            # osslsigncode finds the engine in OpenSSL's engines folder
            # unless one is named (signing_command).
            if not setting("GJEJE_SIGN_PKCS11_ENGINE"):
                tools.append("engine:pkcs11")
    if "openpgp" in asked:
        tools.append("gpg")
    if tools:
        need(*tools)


def run(command):
    """Runs a signing tool; its own words are shown only when it fails, and
    they hold no secret, since none is on its command line."""
    done = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        fail("%s failed:\n%s%s" % (command[0], done.stdout, done.stderr))


def signing_command(source, output, timestamp=True):
    key = setting("GJEJE_SIGN_KEY")
    command = ["osslsigncode", "sign", "-h", "sha256", "-n", "gjeje", "-certs", setting("GJEJE_SIGN_CERT")]
    if key.startswith("pkcs11:"):
        # osslsigncode finds the engine named pkcs11 in OpenSSL's engines
        # folder itself; Debian 12's osslsigncode 2.5 fails to load that one
        # by its path ("bad engine id"), so a path is passed only when set.
        if setting("GJEJE_SIGN_PKCS11_ENGINE"):
            command += ["-pkcs11engine", setting("GJEJE_SIGN_PKCS11_ENGINE")]
        command += ["-pkcs11module", setting("GJEJE_SIGN_PKCS11_MODULE")]
    command += ["-key", key]
    if setting("GJEJE_SIGN_PASS_FILE"):
        command += ["-readpass", setting("GJEJE_SIGN_PASS_FILE")]
    if timestamp and setting("GJEJE_SIGN_TIMESTAMP"):
        command += ["-ts", setting("GJEJE_SIGN_TIMESTAMP")]
    return command + ["-in", source, "-out", output]


def authenticode(source, output):
    if os.path.exists(output):
        os.remove(output)
    run(signing_command(source, output))
    shutil.copymode(source, output)


def openpgp_command(path):
    command = ["gpg", "--batch", "--yes", "--armor", "--detach-sign", "--local-user", setting("GJEJE_GPG_KEY")]
    if setting("GJEJE_GPG_PASS_FILE"):
        command += ["--pinentry-mode", "loopback", "--passphrase-file", setting("GJEJE_GPG_PASS_FILE")]
    return command + ["--output", path + ".asc", path]


def openpgp(path):
    signature = path + ".asc"
    if os.path.exists(signature):
        os.remove(signature)
    run(openpgp_command(path))


USAGE = "usage: sign.py check | authenticode IN OUT | openpgp FILE"
# Each verb's count of arguments.
VERBS = {"check": 0, "authenticode": 2, "openpgp": 1}


def main():
    verb, args = sys.argv[1:2], sys.argv[2:]
    if not verb or VERBS.get(verb[0]) != len(args):
        sys.exit(USAGE)
    asked = settings()
    need_tools(asked)
    if verb == ["check"]:
        print(" ".join(check()))
    elif verb[0] not in asked:
        fail("%s: the signing settings ask for no such signature" % verb[0])
    elif verb == ["authenticode"]:
        authenticode(*args)
    else:
        openpgp(*args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
