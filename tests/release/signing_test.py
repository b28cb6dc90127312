#!/usr/bin/env python3
"""A signed release, made with keys that this test makes for itself and
removes again, also when it fails:

- a throwaway CA and a code-signing certificate under it; the key in a
  SoftHSM2 token (the route a publisher's hardware token takes), and once
  in a passphrase-protected file;
- a throwaway OpenPGP key in a GNUPGHOME of its own.

    signing_test.py UNSIGNED_DIST WORK

`release/packages.py` builds the release with no key, then signs it with
them into WORK/dist, in the two runs of the forge's release. Then: osslsigncode
verifies the .msi, the .zip's gjeje.exe and the gjeje.exe that the .msi
installs against the throwaway CA; gpg verifies SHA256SUMS.asc and the
source tarball's .asc; SHA256SUMS holds every signed file and no .asc; no
PIN or passphrase reached a command line, the output or dist; and the
release is UNSIGNED_DIST's (the release `make packages` made unsigned) but
for the signatures. Last, the signed .msi installs under Wine, and its
program plays. Controls: a changed byte, a changed SHA256SUMS and another
CA's certificate each fail verification.
"""
import glob
import hashlib
import os
import secrets
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import zipfile

# The release's tests' own helper, beside this folder.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from faults import check, failures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GAME_TESTS = os.path.join(ROOT, "tests", "game")
WINDOWS_TESTS = os.path.join(ROOT, "tests", "windows")
SOFTHSM = "/usr/lib/softhsm/libsofthsm2.so"
# The release runs on Debian's own Python, which has winget's yaml and
# jsonschema.
DEBIAN_PYTHON = "/usr/bin/python3"


def run(*command, env=None, cwd=None):
    done = subprocess.run(command, capture_output=True, text=True, env=env, cwd=cwd, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit("FAIL: %s: status %d\n%s%s" % (" ".join(command), done.returncode, done.stdout, done.stderr))
    return done.stdout


def verifies(path, ca):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", path], capture_output=True).returncode == 0


def make_keys(keys):
    """The throwaway CA, a second one for the control, the certificates, the
    token and the OpenPGP key. Returns the environment that signs with the
    token, and the secrets to look for."""
    os.chmod(keys, 0o700)
    path = lambda name: os.path.join(keys, name)  # noqa: E731
    with open(path("codesign.ext"), "w", encoding="ascii") as ext:
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    for ca in ("ca", "other-ca"):
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path(ca + ".key"),
            "-out", path(ca + ".pem"), "-subj", "/CN=gjeje throwaway %s" % ca, "-days", "2",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        signer = ca + "-signer"
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path(signer + ".key"),
            "-out", path(signer + ".csr"), "-subj", "/CN=gjeje throwaway publisher")
        run("openssl", "x509", "-req", "-in", path(signer + ".csr"), "-CA", path(ca + ".pem"), "-CAkey",
            path(ca + ".key"), "-CAcreateserial", "-out", path(signer + ".pem"), "-days", "2",
            "-extfile", path("codesign.ext"))
    pin, passphrase, gpg_passphrase = (secrets.token_hex(8) for _ in range(3))
    for name, secret in (("pin", pin), ("passphrase", passphrase), ("gpg-passphrase", gpg_passphrase)):
        with open(path(name), "w", encoding="ascii") as kept:
            kept.write(secret)
    run("openssl", "pkcs8", "-topk8", "-in", path("ca-signer.key"), "-out", path("signer-protected.key"),
        "-passout", "file:" + path("passphrase"))
    run("openssl", "pkcs8", "-topk8", "-nocrypt", "-in", path("ca-signer.key"), "-out", path("signer.p8"))

    # The token. softhsm2-util takes its PINs as arguments only: these are
    # this test's own throwaway ones, never a publisher's.
    os.makedirs(path("tokens"))
    with open(path("softhsm2.conf"), "w", encoding="ascii") as conf:
        conf.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n" % path("tokens"))
    env = dict(os.environ, SOFTHSM2_CONF=path("softhsm2.conf"), GNUPGHOME=path("gnupg"))
    run("softhsm2-util", "--init-token", "--free", "--label", "gjeje-test", "--so-pin", secrets.token_hex(8),
        "--pin", pin, env=env)
    run("softhsm2-util", "--import", path("signer.p8"), "--token", "gjeje-test", "--label", "signer", "--id", "01",
        "--pin", pin, env=env)
    os.remove(path("signer.p8"))

    os.makedirs(path("gnupg"), mode=0o700)
    run("gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase-file", path("gpg-passphrase"),
        "--quick-gen-key", "gjeje throwaway publisher <publisher@gjeje.invalid>", "ed25519", "sign", "1d", env=env)
    listed = run("gpg", "--batch", "--with-colons", "--list-secret-keys", env=env)
    fingerprint = next(line.split(":")[9] for line in listed.splitlines() if line.startswith("fpr:"))

    env.update(GJEJE_SIGN_CERT=path("ca-signer.pem"), GJEJE_SIGN_KEY="pkcs11:token=gjeje-test;object=signer;type=private",
               GJEJE_SIGN_PKCS11_MODULE=SOFTHSM, GJEJE_SIGN_PASS_FILE=path("pin"), GJEJE_GPG_KEY=fingerprint,
               GJEJE_GPG_PASS_FILE=path("gpg-passphrase"))
    return env, [pin, passphrase, gpg_passphrase]


class CommandLines(threading.Thread):
    """Watches every process's command line while the release is signed."""

    def __init__(self, wanted):
        super().__init__(daemon=True)
        self.wanted = [secret.encode() for secret in wanted]
        self.seen = []
        self.stopped = threading.Event()

    def run(self):
        while not self.stopped.wait(0.02):
            for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
                try:
                    with open(cmdline, "rb") as line:
                        words = line.read()
                except OSError:
                    continue
                if any(secret in words for secret in self.wanted) and b"softhsm2-util" not in words:
                    self.seen.append(words.replace(b"\0", b" ").decode(errors="replace"))


def release_files(dist):
    """The release's files; winget's manifests, a folder, are checked by
    packages_test.sh against each release's own installer."""
    return sorted(name for name in os.listdir(dist) if os.path.isfile(os.path.join(dist, name)))


def member_bytes(archive, name):
    with zipfile.ZipFile(archive) as packed:
        return packed.read(name)


def unsigned_exe(path, work):
    stripped = os.path.join(work, "stripped-" + os.path.basename(path))
    if os.path.exists(stripped):
        os.remove(stripped)
    run("osslsigncode", "remove-signature", "-in", path, "-out", stripped)
    with open(stripped, "rb") as data:
        return data.read()


def compare_zip(signed, unsigned, work):
    with zipfile.ZipFile(signed) as new, zipfile.ZipFile(unsigned) as old:
        new_infos = {info.filename: info for info in new.infolist()}
        old_infos = {info.filename: info for info in old.infolist()}
        check(sorted(new_infos) == sorted(old_infos), "the signed .zip's members are %s" % sorted(new_infos))
        for name, info in old_infos.items():
            if name not in new_infos:
                continue
            mine = new_infos[name]
            check((mine.date_time, mine.external_attr) == (info.date_time, info.external_attr),
                  "%s has other times or modes in the signed .zip" % name)
            if name.endswith("/gjeje.exe"):
                exe = os.path.join(work, "zip-gjeje.exe")
                with open(exe, "wb") as out:
                    out.write(new.read(name))
                check(unsigned_exe(exe, work) == old.read(name),
                      "the .zip's gjeje.exe, its signature removed, is not the unsigned one")
            else:
                check(new.read(name) == old.read(name), "the signed .zip's %s differs" % name)


def dump(msi, folder):
    os.makedirs(folder)
    # Run in FOLDER: msidump writes a table's binary cells (Icon/) where it runs.
    run("msidump", "-s", "-t", "-d", folder, msi, cwd=folder)
    return {os.path.relpath(os.path.join(top, name), folder)
            for top, _, names in os.walk(folder) for name in names}


def file_row(table, old_exe, new_exe):
    """The table's row for gjeje.exe, as it stands for OLD_EXE and as it
    must stand for NEW_EXE: its size in File, its MD5 in MsiFileHash (four
    signed little-endian 32-bit numbers)."""
    if table == "File.idt":
        return tuple(str(os.path.getsize(exe)) for exe in (old_exe, new_exe))
    rows = []
    for exe in (old_exe, new_exe):
        with open(exe, "rb") as data:
            digest = hashlib.md5(data.read()).digest()
        rows.append("\t".join(str(part) for part in struct.unpack("<4i", digest)))
    return tuple(rows)


def with_signed_exe(table, text, old_exe, new_exe):
    """The unsigned package's TABLE, with gjeje.exe's row as the signed
    gjeje.exe makes it; the old row must be the unsigned gjeje.exe's."""
    old, new = file_row(table, old_exe, new_exe)
    lines = text.decode().split("\r\n" if b"\r\n" in text else "\n")
    rows = [at for at, line in enumerate(lines) if line.startswith("gjeje.exe\t")]
    if not check(len(rows) == 1 and "\t%s" % old in lines[rows[0]],
                 "the unsigned .msi's %s has no row for gjeje.exe as it is" % table):
        return text
    lines[rows[0]] = lines[rows[0]].replace("\t%s" % old, "\t%s" % new, 1)
    return ("\r\n" if b"\r\n" in text else "\n").join(lines).encode()


def compare_msi(signed, unsigned, work):
    """Every table and stream the unsigned one's, but the signature, the
    cabinet's gjeje.exe, and that file's size in the File table."""
    new_dump, old_dump = os.path.join(work, "msi-signed"), os.path.join(work, "msi-unsigned")
    new_files, old_files = dump(signed, new_dump), dump(unsigned, old_dump)
    # msidump keeps a stream's name as the file holds it, the \x05 of the
    # reserved ones included.
    check(new_files - old_files == {"_Streams/\x05DigitalSignature"} and old_files <= new_files,
          "the signed .msi's tables and streams: %s, against %s" % (sorted(new_files), sorted(old_files)))
    new_tree, old_tree = os.path.join(work, "msi-signed-files"), os.path.join(work, "msi-unsigned-files")
    run("msiextract", "-C", new_tree, signed)
    run("msiextract", "-C", old_tree, unsigned)
    exe = os.path.join("gjeje", "gjeje.exe")  # msiextract's folder of INSTALLDIR
    signed_exe = os.path.join(new_tree, exe)
    for name in sorted(old_files & new_files - {"_Streams/gjeje.cab"}):
        with open(os.path.join(new_dump, name), "rb") as new, open(os.path.join(old_dump, name), "rb") as old:
            mine, theirs = new.read(), old.read()
        if name in ("File.idt", "MsiFileHash.idt"):
            theirs = with_signed_exe(name, theirs, os.path.join(old_tree, exe), signed_exe)
        check(mine == theirs, "the signed .msi's %s differs" % name)
    files = lambda tree: sorted(os.path.relpath(os.path.join(top, name), tree)  # noqa: E731
                                for top, _, names in os.walk(tree) for name in names)
    check(files(new_tree) == files(old_tree), "the signed .msi installs %s" % files(new_tree))
    for name in files(old_tree):
        with open(os.path.join(old_tree, name), "rb") as old:
            theirs = old.read()
        if name == exe:
            check(unsigned_exe(signed_exe, work) == theirs,
                  "the .msi's gjeje.exe, its signature removed, is not the unsigned one")
        elif os.path.exists(os.path.join(new_tree, name)):
            with open(os.path.join(new_tree, name), "rb") as new:
                check(new.read() == theirs, "the signed .msi's %s differs" % name)
    return new_tree


def installs_and_plays(msi, unzipped, work, version):
    """The installer's own tests, on the signed .msi in a prefix of its own."""
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "wineprefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    server = os.path.join(WINDOWS_TESTS, "wine_server.sh")
    run("sh", server, "start", env=env)
    try:
        steps = [
            [sys.executable, os.path.join(WINDOWS_TESTS, "msi_test.py"), "install", msi, unzipped, version],
            [sys.executable, os.path.join(GAME_TESTS, "player.py"), "ten-zeros", "--newline", "crlf", "--", "wine",
             os.path.join(env["WINEPREFIX"], "drive_c", "Program Files", "gjeje", "gjeje.exe")],
            [sys.executable, os.path.join(WINDOWS_TESTS, "msi_test.py"), "remove", msi],
        ]
        for step in steps:
            done = subprocess.run(step, capture_output=True, text=True, env=env, stdin=subprocess.DEVNULL)
            check(done.returncode == 0, "under Wine, %s %s failed:\n%s%s" % (
                os.path.basename(step[1]), step[2], done.stdout[-2000:], done.stderr[-2000:]))
    finally:
        subprocess.run(["sh", server, "stop"], env=env, check=False)


def controls(dist, keys, work, env, version):
    """Each fault that verification exists to catch is caught."""
    path = lambda name: os.path.join(keys, name)  # noqa: E731
    ca = path("ca.pem")
    exe = os.path.join(work, "control.exe")
    with open(exe, "wb") as out:
        out.write(member_bytes(os.path.join(dist, "gjeje-%s-windows-x86_64.zip" % version),
                               "gjeje-%s-windows-x86_64/gjeje.exe" % version))
    with open(exe, "r+b") as data:
        data.seek(os.path.getsize(exe) // 3)
        byte = data.read(1)
        data.seek(-1, os.SEEK_CUR)
        data.write(bytes([byte[0] ^ 0xFF]))
    check(not verifies(exe, ca), "control: a signed gjeje.exe with a changed byte still verifies")

    sums = os.path.join(work, "SHA256SUMS")
    shutil.copy(os.path.join(dist, "SHA256SUMS"), sums)
    with open(sums, "a", encoding="ascii") as changed:
        changed.write("0" * 64 + "  gjeje-evil.exe\n")
    tampered = subprocess.run(["gpg", "--batch", "--verify", os.path.join(dist, "SHA256SUMS.asc"), sums],
                              capture_output=True, env=env)
    check(tampered.returncode != 0, "control: a SHA256SUMS changed after signing still verifies")

    # The key from a passphrase-protected file: the file route signs and
    # verifies; another CA's certificate does not verify against ours.
    unsigned = os.path.join(ROOT, "build-windows", "archive-stage", "gjeje.exe")
    file_env = dict(os.environ, GJEJE_SIGN_CERT=path("ca-signer.pem"), GJEJE_SIGN_KEY=path("signer-protected.key"),
                    GJEJE_SIGN_PASS_FILE=path("passphrase"))
    by_file = os.path.join(work, "by-file.exe")
    run(sys.executable, os.path.join(ROOT, "release", "sign.py"), "authenticode", unsigned, by_file, env=file_env)
    check(verifies(by_file, ca), "gjeje.exe signed with the key from a file does not verify")
    other_env = dict(os.environ, GJEJE_SIGN_CERT=path("other-ca-signer.pem"), GJEJE_SIGN_KEY=path("other-ca-signer.key"))
    by_other = os.path.join(work, "by-other.exe")
    run(sys.executable, os.path.join(ROOT, "release", "sign.py"), "authenticode", unsigned, by_other, env=other_env)
    check(verifies(by_other, path("other-ca.pem")), "control: the other CA's signature does not verify at all")
    check(not verifies(by_other, ca), "control: a certificate of another CA verifies against the throwaway CA")


def scratch(verb, folder):
    """tools/scratch.sh's scratch_make or scratch_remove on FOLDER: made anew
    and marked as this check's own, or removed without crossing a mount; a
    refusal ends the test with its FAIL line."""
    done = subprocess.run(["bash", "-c", '. "$1" && scratch_%s "$2"' % verb, "-",
                           os.path.join(ROOT, "tools", "scratch.sh"), folder], check=False)
    if done.returncode != 0:
        sys.exit(done.returncode)
    return os.path.realpath(folder)


def settings_refused(env, keys, work):
    """Each setting that names nothing, or a key that will not sign, stops
    `make packages`' first check at once, with one line naming the setting,
    and nothing made."""
    path = lambda name: os.path.join(keys, name)  # noqa: E731
    with open(path("wrong"), "w", encoding="ascii") as wrong:
        wrong.write("not the secret")
    file_key = {"GJEJE_SIGN_KEY": path("signer-protected.key"), "GJEJE_SIGN_PKCS11_MODULE": None,
                "GJEJE_SIGN_PASS_FILE": path("passphrase")}
    cases = [
        ("a certificate that does not exist", "GJEJE_SIGN_CERT", {"GJEJE_SIGN_CERT": path("none.pem")}),
        ("a module that does not exist", "GJEJE_SIGN_PKCS11_MODULE", {"GJEJE_SIGN_PKCS11_MODULE": path("none.so")}),
        ("a PIN file that does not exist", "GJEJE_SIGN_PASS_FILE", {"GJEJE_SIGN_PASS_FILE": path("none")}),
        ("a token the module lacks", "GJEJE_SIGN_KEY",
         {"GJEJE_SIGN_KEY": "pkcs11:token=none;object=signer;type=private"}),
        ("an object the token lacks", "GJEJE_SIGN_KEY",
         {"GJEJE_SIGN_KEY": "pkcs11:token=gjeje-test;object=none;type=private"}),
        ("a wrong PIN", "GJEJE_SIGN_PASS_FILE", {"GJEJE_SIGN_PASS_FILE": path("wrong")}),
        ("a key file that does not exist", "GJEJE_SIGN_KEY", dict(file_key, GJEJE_SIGN_KEY=path("none.key"))),
        ("a key file's wrong passphrase", "GJEJE_SIGN_PASS_FILE", dict(file_key, GJEJE_SIGN_PASS_FILE=path("wrong"))),
        ("another key's certificate", "GJEJE_SIGN_CERT", {"GJEJE_SIGN_CERT": path("other-ca-signer.pem")}),
        ("an OpenPGP key the keyring lacks", "GJEJE_GPG_KEY", {"GJEJE_GPG_KEY": "0123456789ABCDEF0123456789ABCDEF01234567"}),
        ("an OpenPGP key's wrong passphrase", "GJEJE_GPG_PASS_FILE", {"GJEJE_GPG_PASS_FILE": path("wrong")}),
    ]
    dist = os.path.join(work, "refused-dist")
    for what, name, changes in cases:
        case_env = dict(env)
        for key, value in changes.items():
            if value is None:
                case_env.pop(key, None)
            else:
                case_env[key] = value
        # No passphrase cached from an earlier signature.
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=case_env, check=False, capture_output=True)
        done = subprocess.run([DEBIAN_PYTHON, os.path.join(ROOT, "release", "packages.py"), "--check", dist], capture_output=True,
                              text=True, env=case_env, cwd=ROOT, stdin=subprocess.DEVNULL)
        said = done.stdout.strip() + done.stderr.strip()
        check(done.returncode != 0 and len(said.splitlines()) == 1 and name + ":" in said,
              "%s: not refused in one line naming %s: %r" % (what, name, said))
        check(not os.path.exists(dist), "%s: something was made" % what)
    good = subprocess.run([sys.executable, os.path.join(ROOT, "release", "sign.py"), "check"], capture_output=True,
                          text=True, env=env, stdin=subprocess.DEVNULL)
    check(good.returncode == 0 and good.stdout.split() == ["authenticode", "openpgp"],
          "the right settings do not pass the check: %r" % (good.stdout + good.stderr))
    print("every setting that names nothing or will not sign is refused before the build, in one line")


# The settings that name a key, which the build must run without.
KEY_SETTINGS = ("GJEJE_SIGN_CERT", "GJEJE_SIGN_KEY", "GJEJE_SIGN_PKCS11_MODULE", "GJEJE_SIGN_PASS_FILE",
                "GJEJE_GPG_KEY", "GJEJE_GPG_PASS_FILE")


def two_runs(tagged, dist, env):
    """The signed release as the forge makes it: built with no key, told
    which signatures are to come, then signed with the keys; the two runs'
    status and all they said, as one."""
    packages = os.path.join(tagged, "release", "packages.py")
    build_env = {name: value for name, value in env.items() if name not in KEY_SETTINGS}
    build_env["GJEJE_SIGN_LATER"] = "authenticode openpgp"
    built = subprocess.run([DEBIAN_PYTHON, packages, dist], capture_output=True, text=True, env=build_env, cwd=tagged,
                           stdin=subprocess.DEVNULL)
    check(not os.path.exists(dist), "the build without keys laid out a release in %s" % dist)
    if built.returncode != 0:
        return built
    signed = subprocess.run([DEBIAN_PYTHON, packages, "--sign", dist], capture_output=True, text=True, env=env, cwd=tagged,
                            stdin=subprocess.DEVNULL)
    return subprocess.CompletedProcess(signed.args, signed.returncode, built.stdout + signed.stdout,
                                       built.stderr + signed.stderr)


# The build trees that make packages packs the release from: a portable
# tarball's for each row of tools/platforms, the machine's own first.
BUILD_TREES = ["build-portable"] + ["build-portable-" + line.split()[0] for line in subprocess.run(
    ["sh", os.path.join(ROOT, "tools", "platforms.sh"), "--cross"], capture_output=True, text=True,
    check=True).stdout.splitlines()] + ["build-windows", "build-web"]


def tagged_clone(work, version):
    """HEAD cloned and tagged as its version, since a signed release is made
    from its version's tag and this tree need not be one: the clone's build
    trees are this tree's own, so that it packs the very files the unsigned
    release was packed from."""
    clone = os.path.join(work, "tagged")
    run("git", "clone", "-q", "--shared", ROOT, clone)
    run("git", "-C", clone, "tag", "v" + version)
    with open(os.path.join(clone, ".git", "info", "exclude"), "a", encoding="utf-8") as exclude:
        exclude.write("/build-*\n")
    for tree in BUILD_TREES:
        os.symlink(os.path.join(ROOT, tree), os.path.join(clone, tree))
    return clone


def main():
    unsigned_dist = os.path.abspath(sys.argv[1])
    work = scratch("make", sys.argv[2])
    if not os.path.isfile(os.path.join(unsigned_dist, "SHA256SUMS")):
        sys.exit("FAIL: no unsigned release in %s" % sys.argv[1])
    version = run("cmake", "-P", os.path.join(ROOT, "cmake", "Version.cmake")).split()[0]
    keys = tempfile.mkdtemp(prefix="gjeje-keys-")
    env = None
    # Interrupted, the test still removes its keys.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: interrupted"))
    try:
        env, wanted = make_keys(keys)
        settings_refused(env, keys, work)
        dist = os.path.join(work, "dist")
        tagged = tagged_clone(work, version)
        watch = CommandLines(wanted)
        watch.start()
        # The unsigned release's manifests, if it has them, for the signed installer.
        winget = os.path.join(unsigned_dist, "winget")
        env["FORGE"] = run(sys.executable, "release/identity.py", "forge", cwd=tagged).strip() \
            if os.path.isdir(winget) else ""
        made = two_runs(tagged, dist, env)
        check(os.path.isdir(os.path.join(dist, "winget")) == os.path.isdir(winget),
              "the signed release has winget's manifests where the unsigned one has none, or the other way")
        watch.stopped.set()
        watch.join()
        if made.returncode != 0:
            sys.exit("FAIL: the signed release failed:\n%s%s" % (made.stdout[-3000:], made.stderr[-3000:]))
        check(not watch.seen, "a secret on a command line: %s" % watch.seen)
        said = made.stdout + made.stderr
        check(not any(secret in said for secret in wanted), "a secret in the release's output")
        for name in release_files(dist):
            with open(os.path.join(dist, name), "rb") as data:
                held = data.read()
            check(not any(secret.encode() in held for secret in wanted), "a secret in dist/%s" % name)

        ca = os.path.join(keys, "ca.pem")
        msi = os.path.join(dist, "gjeje-%s-windows-x86_64.msi" % version)
        archive = os.path.join(dist, "gjeje-%s-windows-x86_64.zip" % version)
        check(verifies(msi, ca), "the signed .msi does not verify")
        zipped_exe = os.path.join(work, "zipped-gjeje.exe")
        with open(zipped_exe, "wb") as out:
            out.write(member_bytes(archive, "gjeje-%s-windows-x86_64/gjeje.exe" % version))
        check(verifies(zipped_exe, ca), "the .zip's gjeje.exe does not verify")

        for signed in ("SHA256SUMS", "gjeje-%s.tar.gz" % version):
            done = subprocess.run(["gpg", "--batch", "--verify", os.path.join(dist, signed + ".asc"),
                                   os.path.join(dist, signed)], capture_output=True, env=env)
            check(done.returncode == 0, "gpg does not verify %s.asc" % signed)
        summed = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=dist, capture_output=True, text=True)
        check(summed.returncode == 0, "sha256sum -c SHA256SUMS: %s" % summed.stdout)
        with open(os.path.join(dist, "SHA256SUMS"), encoding="ascii") as sums:
            listed = sorted(line.split("  ", 1)[1].strip() for line in sums)
        files = release_files(dist)
        check(listed == [name for name in files if not name.endswith(".asc") and name != "SHA256SUMS"],
              "SHA256SUMS lists %s" % listed)
        check(sorted(files) == sorted(release_files(unsigned_dist) + ["SHA256SUMS.asc", "gjeje-%s.tar.gz.asc" % version]),
              "the signed release holds %s" % files)

        # Only the signatures added.
        for name in release_files(unsigned_dist):
            if name in (os.path.basename(msi), os.path.basename(archive), "SHA256SUMS"):
                continue
            with open(os.path.join(dist, name), "rb") as new, open(os.path.join(unsigned_dist, name), "rb") as old:
                check(new.read() == old.read(), "the signed release's %s is not the unsigned one" % name)
        compare_zip(archive, os.path.join(unsigned_dist, os.path.basename(archive)), work)
        installed = compare_msi(msi, os.path.join(unsigned_dist, os.path.basename(msi)), work)
        check(verifies(os.path.join(installed, "gjeje", "gjeje.exe"), ca),
              "the gjeje.exe that the .msi installs does not verify")

        unzipped = os.path.join(work, "unzipped")
        with zipfile.ZipFile(archive) as packed:
            packed.extractall(unzipped)
        installs_and_plays(msi, os.path.join(unzipped, "gjeje-%s-windows-x86_64" % version), work, version)
        checked = subprocess.run(["bash", os.path.join(HERE, "packages_test.sh"), dist], capture_output=True,
                                 text=True, cwd=ROOT, stdin=subprocess.DEVNULL)
        check(checked.returncode == 0, "the release's checks fail on the signed release:\n%s" % checked.stderr[-2000:])
        controls(dist, keys, work, env, version)
    finally:
        if env:
            subprocess.run(["gpgconf", "--kill", "all"], env=env, check=False, capture_output=True)
        shutil.rmtree(keys, ignore_errors=True)
        scratch("remove", work)
        shutil.rmtree(os.path.join(ROOT, "build-windows", "signed"), ignore_errors=True)
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("ok: the signed release verifies, and is the unsigned one but for its signatures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
