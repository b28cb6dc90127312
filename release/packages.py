#!/usr/bin/python3
"""Makes the whole release into DIST (`make packages` builds the Windows and
portable trees first):
  gjeje-V.tar.gz                 the source: every file that git tracks,
                                 but the Debian packaging (debian/)
  gjeje_V-R.dsc, gjeje_V.orig.tar.gz, gjeje_V-R.debian.tar.xz
                                 the Debian source package, R the revision
                                 of debian/changelog's top entry: the
                                 source tarball, byte for byte, and the
                                 packaging
  gjeje_V-R~gjeje1_ARCH.deb      the project's own .debs, below the
                                 archive's revision R, one for each row
                                 of tools/platforms: built from that
                                 source package, as Debian's builders do
                                 (cross-built for another processor), or
                                 amd64's with the row's static program
                                 (static_deb.py)
  gjeje-V-linux-MACHINE.tar.gz   static programs, for any Linux, one for
                                 each row of tools/platforms
  gjeje-V-windows-x86_64.zip     for Windows players
  gjeje-V-windows-x86_64.msi     the Windows installer, of the .zip's files
  gjeje-V-web.zip                the page that plays it in a browser
  SHA256SUMS                     the sums of all the others
  winget/                        given FORGE, the forge's address of the
                                 project (https://HOST/OWNER/REPO):
                                 winget's manifests for the .msi and the
                                 .zip of its release vV (winget.py)
Given the publisher's signing settings (sign.py), gjeje.exe is signed
before it is packed into the .zip and the .msi, the .msi itself after, and
SHA256SUMS and the source tarball get detached OpenPGP signatures (.asc,
not in SHA256SUMS); a signed release is made only from its version's tag,
vVERSION. Without them the release is unsigned. Every time stamp of the
upstream files is the release's moment, NEWS's day at 12:00 UTC
(cmake/Version.cmake); the Debian source package and the .debs take
debian/changelog's top entry's, as dpkg-buildpackage does on a builder of
Debian's: the same commit gives the same bytes on every route.

    release/packages.py [--check | --source | --source-package | --sign] DIST

With --check, only what is checked before anything is built: DIST, the
signing settings, and whether the tree is a commit (`make packages` runs it
first). With --source, the source tarball alone, unsigned, in a DIST made
anew (`make dist`); with --source-package, the Debian source package alone,
unsigned (`make debian-armhf`), made in a folder of its own. A release
whose keys must exist only while they sign (the forge's, from its secrets:
release/forge.sh) is made in two runs. The first, with GJEJE_SIGN_LATER
naming the signatures it is to have ("authenticode", "openpgp" or both)
and no signing setting, builds everything and is checked as a signed
release is; then `--sign DIST`, given the settings, signs what it built
and lays the release out in DIST.

The release's other scripts of this folder are its modules: archive, msi,
sign, static_deb and winget. It runs on Debian's own Python, which has
winget's yaml and jsonschema.
"""
import contextlib
import glob
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import archive  # noqa: E402
import msi  # noqa: E402
import sign  # noqa: E402
import static_deb  # noqa: E402
import winget  # noqa: E402

MODES = {"--check": "check", "--source": "source", "--source-package": "source-package", "--sign": "sign"}
SIGNATURES = ("authenticode", "openpgp")
# What a release's folder may hold, and nothing else.
RELEASE_NAMES = re.compile(r"gjeje-.*|gjeje_.*|SHA256SUMS|SHA256SUMS\.asc|winget")
FORGE_PATTERN = re.compile(r"https://[^/]+/[^/]+/[^/]+")


def fail(message):
    sys.exit("FAIL: " + message)


def platforms():
    """The rows of tools/platforms, the machine's own first: each a dict of
    its columns, and the preset whose tree makes its portable tarball."""
    done = subprocess.run(["sh", os.path.join(ROOT, "tools", "platforms.sh")], capture_output=True, text=True,
                          check=False)
    if done.returncode != 0:
        fail(done.stderr.strip())
    rows = [dict(zip(("arch", "machine", "compiler", "emulator", "cpus", "deb"), line.split()))
            for line in done.stdout.splitlines()]
    for row in rows:
        row["preset"] = "portable" if row["compiler"] == "-" else "portable-" + row["arch"]
    return rows


PLATFORMS = platforms()
PRESETS = [row["preset"] for row in PLATFORMS] + ["windows", "web"]


def run(*command, **options):
    return subprocess.run(command, check=True, **options)


def logged(log, *command, env=None, cwd=None):
    """COMMAND with its output in LOG, shown only when it fails."""
    logged_together([(log, command, env, cwd)])


def logged_together(jobs):
    """Each (LOG, COMMAND, ENV, CWD) of JOBS, all at once, each with its
    output in its LOG, shown only when it fails: the first that failed."""
    running = []
    for log, command, env, cwd in jobs:
        with open(log, "w", encoding="utf-8") as out:
            running.append((log, command, subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env,
                                                           cwd=cwd)))
    failed = [(log, command) for log, command, process in running if process.wait() != 0]
    if failed:
        log, command = failed[0]
        with open(log, encoding="utf-8", errors="replace") as said:
            sys.stderr.write(said.read())
        fail("%s; its log is %s" % (" ".join(command), log))


def removed(path):
    """PATH gone, never across a mount: the scratch folders' own rule."""
    if os.path.lexists(path):
        run("rm", "-rf", "--one-file-system", path)


def git(*words):
    return subprocess.run(["git", *words], cwd=ROOT, capture_output=True, text=True, check=False)


def first_line(text, last=False):
    lines = [line for line in text.splitlines() if line]
    return (lines[-1] if last else lines[0]) if lines else ""


def signatures_asked(mode):
    """The signatures this run's release has, as data: the settings' own,
    checked each by a throwaway signature; in the first of two runs, those
    GJEJE_SIGN_LATER names, with no settings given."""
    if mode in ("source", "source-package"):
        return set()
    sign.need_tools(sign.settings())
    asked = set(sign.check())
    later = os.environ.get("GJEJE_SIGN_LATER", "") if mode != "sign" else ""
    if later:
        if asked:
            fail('GJEJE_SIGN_LATER="%s" with signing settings in the environment: the keys are for --sign alone'
                 % later)
        for word in later.split():
            if word not in SIGNATURES:
                fail('GJEJE_SIGN_LATER="%s" names %s: it takes authenticode, openpgp or both' % (later, word))
        asked = set(later.split())
    if mode == "sign" and not asked:
        fail("--sign with no signing settings in the environment: nothing to sign")
    return asked


def tree_checked(signed):
    """The tree the source tarball is made of: the top of a clone git reads,
    a commit if the release is signed (an unsigned one says so)."""
    top = git("rev-parse", "--show-toplevel")
    if top.returncode != 0:
        fail("%s is not the top of a git clone that git reads, and the source tarball is the files git tracks: "
             "git says %s" % (ROOT, first_line(top.stdout + top.stderr)))
    if os.path.realpath(top.stdout.strip()) != ROOT:
        fail("%s is not the top of a git clone, and the source tarball is the files git tracks: make the release "
             "from a clone" % ROOT)
    status = git("status", "--porcelain", "--untracked-files=normal")
    if status.returncode != 0:
        fail("git cannot tell whether %s is a commit: %s" % (ROOT, first_line(status.stdout + status.stderr, True)))
    changed = first_line(status.stdout)[3:]
    if changed:
        if signed:
            fail("refusing to sign a release of a tree that is not a commit: %s differs from HEAD or is not "
                 "tracked; commit it, or remove it" % changed)
        print("make packages: the source tarball holds uncommitted changes, such as %s" % changed, file=sys.stderr)


def main():
    args = sys.argv[1:]
    mode = MODES.get(args[0], "release") if args else "release"
    if mode != "release":
        args = args[1:]
    if len(args) != 1:
        sys.exit("usage: release/packages.py [--check | --source | --source-package | --sign] DIST")
    given = args[0]
    work = os.path.join(ROOT, "build-source-package" if mode == "source-package" else "build-deb")
    # DIST is made anew: it must be a folder that may be removed
    # (tools/scratch.sh), with nothing in it but a release's files.
    if subprocess.run(["bash", "-c", '. "$1/tools/scratch.sh" && scratch_refuse "$2" "$3"', "-", ROOT, given,
                       "the release"]).returncode != 0:
        sys.exit(1)
    dist = os.path.realpath(given)
    if os.path.isdir(dist):
        for name in sorted(os.listdir(dist)):
            if not RELEASE_NAMES.fullmatch(name):
                fail("refusing %s as the release: it holds %s, which no release has" % (given, name))
    os.chdir(ROOT)
    forge = os.environ.get("FORGE", "")
    if forge and not FORGE_PATTERN.fullmatch(forge):
        fail("FORGE=%s is not the forge's address of the project, https://HOST/OWNER/REPO" % forge)
    # The settings are checked before anything is built, each key by a
    # throwaway signature.
    signing = signatures_asked(mode)
    tree_checked(bool(signing))
    # The version and the moment of the release, from their one reader.
    version, epoch = subprocess.run(["cmake", "-P", "cmake/Version.cmake"], capture_output=True, text=True,
                                    check=True).stdout.split()[:2]
    os.environ["SOURCE_DATE_EPOCH"] = epoch
    # The Debian packages' version: the release's, with the revision of the
    # packaging's top entry; the .debs', the project's revision of it.
    debian_version = subprocess.run(["dpkg-parsechangelog", "-SVersion"], capture_output=True, text=True,
                                    check=True).stdout.strip()
    if not re.fullmatch(re.escape(version) + r"-[0-9].*", debian_version):
        fail("debian/changelog's top entry is %s, not a Debian revision of the release %s: add one (dch -v %s-1)"
             % (debian_version, version, version))
    own_version = subprocess.run(["sh", "release/own-revision.sh", "--version", debian_version],
                                 capture_output=True, text=True, check=True).stdout.strip()
    # A signed release is its version's tag: what players verify is what the
    # tag names.
    if signing and git("rev-parse", "-q", "--verify", "refs/tags/v%s^{commit}" % version).stdout.strip() != \
            git("rev-parse", "HEAD").stdout.strip():
        fail("refusing to sign a release of a commit that is not its version's tag v%s: tag it (git tag -s v%s) "
             "and make the release there" % (version, version))
    if mode == "check":
        return 0
    source_tarball = os.path.join(work, "gjeje-%s.tar.gz" % version)
    if mode == "source":
        removed(dist)
        os.makedirs(dist)
        archive.pack("source", [os.path.join(dist, "gjeje-%s.tar.gz" % version), "gjeje-" + version, ROOT])
        print("the source tarball: %s/gjeje-%s.tar.gz" % (dist, version))
        return 0

    # What the first of two runs built, and the signatures it was built for.
    built_for = os.path.join(work, "signatures")
    if mode == "sign":
        if not os.path.isfile(built_for):
            fail("no release in %s to sign: make packages with GJEJE_SIGN_LATER first" % work)
        with open(built_for, encoding="utf-8") as record:
            built = set(record.read().split())
        if built != signing:
            fail("the release in %s was built to be signed with %s but the settings ask for %s"
                 % (work, " ".join(sorted(built)) or "nothing", " ".join(sorted(signing))))
    else:
        built = build(mode, work, version, debian_version, own_version, source_tarball, dist)
        if built is not None:
            return built
        if os.environ.get("GJEJE_SIGN_LATER", ""):
            with open(built_for, "w", encoding="utf-8") as record:
                record.write(" ".join(sorted(signing)) + "\n")
            print("the release built in %s, to be signed: release/packages.py --sign %s" % (work, dist))
            return 0
    lay_out(work, version, debian_version, own_version, source_tarball, dist, signing, forge)
    return 0


def build(mode, work, version, debian_version, own_version, source_tarball, dist):
    """Everything of the release but its signatures and its layout in
    DIST; for --source-package, that package alone, laid out (0)."""
    # Packed anew, so that nothing from an earlier release lingers.
    if mode == "release":
        for stale in glob.glob("build-portable*/gjeje-*.tar.gz") + glob.glob("build-windows/gjeje-*.zip") + \
                glob.glob("build-windows/gjeje-*.msi") + glob.glob("build-web/gjeje-*.zip"):
            os.remove(stale)
        for preset in PRESETS:
            logged("build-%s/archive.log" % preset, "cmake", "--build", "--preset", preset, "--target", "archive")
    removed(work)
    os.makedirs(work)
    archive.pack("source", [source_tarball, "gjeje-" + version, ROOT])
    # The Debian source package: the source tarball as the .orig tarball,
    # byte for byte, and the packaging that git tracks beside it, each file
    # readable by all and executable as git keeps it. Its moment, and the
    # .debs', is the changelog's, as on Debian's builders.
    shutil.copyfile(source_tarball, os.path.join(work, "gjeje_%s.orig.tar.gz" % version))
    run("tar", "-xzf", source_tarball, "-C", work)
    tracked = git("ls-files", "-z", "debian").stdout.split("\0")
    run("cp", "--parents", "-t", os.path.join(work, "gjeje-" + version), *[name for name in tracked if name])
    run("chmod", "-R", "u+rw,go=u,go-w", os.path.join(work, "gjeje-%s" % version, "debian"))
    changelog_env = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    logged(os.path.join(work, "dpkg-source.log"), "dpkg-source", "-b", "gjeje-" + version, env=changelog_env,
           cwd=work)
    if mode == "source-package":
        removed(dist)
        os.makedirs(dist)
        for name in ("gjeje_%s.orig.tar.gz" % version, "gjeje_%s.dsc" % debian_version,
                     "gjeje_%s.debian.tar.xz" % debian_version):
            shutil.copyfile(os.path.join(work, name), os.path.join(dist, name))
        removed(work)
        print("the Debian source package: %s/gjeje_%s.dsc" % (dist, debian_version))
        return 0

    # Each .deb from the source package, in a folder of its own, as Debian's
    # builders build it, but of the project's own revision (own-revision.sh):
    # another processor's cross-built, with its tests left to the build,
    # which runs none it cannot run. They share nothing, so they are built
    # side by side.
    builds = []
    for row in PLATFORMS:
        arch = row["arch"]
        os.makedirs(os.path.join(work, arch))
        if row["deb"] != "built":
            continue
        options = ["-a" + arch, "-Pcross"] if row["compiler"] != "-" else []
        builds.append((os.path.join(work, arch + ".log"), [
            "sh", "-c", 'dpkg-source -x ../gjeje_$1.dsc gjeje && sh "$2/release/own-revision.sh" gjeje && cd gjeje && '
            'shift 2 && dpkg-buildpackage -b --no-sign "$@"', "sh", debian_version, ROOT, *options],
            changelog_env, os.path.join(work, arch)))
    logged_together(builds)
    # A static one (every 32-bit Raspberry Pi's armhf): amd64's with the
    # tarball's program.
    for row in PLATFORMS:
        if row["deb"] == "static":
            tree = "build-%s" % row["preset"]
            with open(os.path.join(tree, "glibc", "VERSION"), encoding="utf-8") as glibc:
                static_deb.build(os.path.join(work, "amd64", "gjeje_%s_amd64.deb" % own_version),
                                 os.path.join(tree, "archive-stage", "bin", "gjeje"), glibc.read().strip(),
                                 row["arch"], row["compiler"],
                                 os.path.join(work, row["arch"], "gjeje_%s_%s.deb" % (own_version, row["arch"])))
    return None


def lay_out(work, version, debian_version, own_version, source_tarball, dist, signing, forge):
    """The release signed as the settings ask, laid out beside DIST and
    only then put in its place: a signature that fails leaves no DIST that
    could pass for one."""
    # The Windows files, signed: from the very files the unsigned ones are
    # packed from, with only the signatures added.
    windows = "build-windows/gjeje-%s-windows-x86_64" % version
    if "authenticode" in signing:
        signed = os.path.join(ROOT, "build-windows", "signed")
        removed(signed)
        os.makedirs(signed)
        shutil.copytree("build-windows/archive-stage", os.path.join(signed, "stage"), symlinks=True)
        sign.authenticode("build-windows/archive-stage/gjeje.exe", os.path.join(signed, "stage", "gjeje.exe"))
        top = "gjeje-%s-windows-x86_64" % version
        archive.pack("tree", [os.path.join(signed, "stage"), os.path.join(signed, top + ".zip"), top, ROOT])
        msi.build(os.path.join(signed, "stage"), "build-windows/gjeje.ico", version,
                  os.path.join(signed, "unsigned.msi"))
        sign.authenticode(os.path.join(signed, "unsigned.msi"), os.path.join(signed, top + ".msi"))
        windows = os.path.join(signed, top)
    removed(dist)
    staged = os.path.join(work, "dist")
    removed(staged)
    os.makedirs(staged)
    files = [source_tarball] + [os.path.join(work, name) for name in (
        "gjeje_%s.dsc" % debian_version, "gjeje_%s.orig.tar.gz" % version, "gjeje_%s.debian.tar.xz" % debian_version)]
    files += [os.path.join(work, row["arch"], "gjeje_%s_%s.deb" % (own_version, row["arch"])) for row in PLATFORMS]
    files += ["build-%s/gjeje-%s-linux-%s.tar.gz" % (row["preset"], version, row["machine"]) for row in PLATFORMS]
    files += [windows + ".zip", windows + ".msi", "build-web/gjeje-%s-web.zip" % version]
    for path in files:
        shutil.copy2(path, staged)
    # As sha256sum writes its list: the names in the shell's order.
    sums = []
    for name in sorted(os.listdir(staged), key=lambda name: name.encode()):
        with open(os.path.join(staged, name), "rb") as data:
            sums.append("%s  %s\n" % (hashlib.sha256(data.read()).hexdigest(), name))
    with open(os.path.join(staged, "SHA256SUMS"), "w", encoding="utf-8") as out:
        out.writelines(sums)
    sys.stdout.writelines(sums)
    if "openpgp" in signing:
        sign.openpgp(os.path.join(staged, "SHA256SUMS"))
        sign.openpgp(os.path.join(staged, "gjeje-%s.tar.gz" % version))
    if forge:
        # Its own line would name the staged folder, which is gone once in DIST.
        with contextlib.redirect_stdout(io.StringIO()):
            winget.write(staged, forge, os.path.join(staged, "winget"))
    os.makedirs(os.path.dirname(dist), exist_ok=True)
    os.rename(staged, dist)
    # Named where they are now, in DIST.
    if forge:
        installer = glob.glob(os.path.join(dist, "winget", "**", "*.installer.yaml"), recursive=True)
        print("winget's manifests: %s" % os.path.dirname(installer[0]))
    print("the release: %s" % dist)


if __name__ == "__main__":
    sys.exit(main())
