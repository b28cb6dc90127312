"""A .deb of a static program: the game's .deb as the amd64 build made it
from the source package, with the portable tarball's static program of
another processor in place of amd64's (tools/platforms, its rows whose .deb
is static). The armhf one is every 32-bit Raspberry Pi's: Debian's armhf
code is ARMv7, and the first Pi and the Pi Zero, ARMv6, stop at its first
instruction, C library and all; the armv6l program is built by armel's
cross compiler (ARMv5TE code, which every later processor runs) and linked
statically with armel's C library. So the package is the amd64 one but for:

- usr/games/gjeje, that program as dh_strip would leave it, and its md5sum;
- Architecture, its own; no Depends, as a static program needs no library;
  Built-Using, the glibc source of the C library it holds; Installed-Size
  for the program's own size;
- its copyright file, which gives the C library's licence too, and its
  lintian overrides, which say why the program is static.

Every file keeps the amd64 package's time stamp, and what is new here takes
that moment too (the changelog's, as on Debian's builders), so the same
inputs give the same bytes. A module of release/packages.py: build().
"""
import hashlib
import math
import os
import subprocess
import sys
import tempfile

# The C library's terms and the reason the program is static, as each
# package says them: the architecture whose C library it holds, and why.
GLIBC_TERMS = """\
Comment: The program is linked statically with the GNU C Library, as
 Debian builds it for {libc} (the package's Built-Using names the glibc
 source version){why}. The GNU C
 Library is free software under the GNU Lesser General Public License,
 version 2.1 or (at your option) any later version, whose text is in
 /usr/share/common-licenses/LGPL-2.1; its authors and the terms of its few
 parts with notices of their own are in Debian's copyright file of the
 libc6 package. Its complete source is Debian's glibc source package of
 that version (apt-get source glibc=VERSION), and gjeje's own is its source
 package: from the two, anyone can relink the program with a modified GNU
 C Library.
"""
# Every 32-bit Pi's holds armel's; any other package, its own
# architecture's.
WHY = {"armhf": ("armel", ", so that it runs on every 32-bit Raspberry Pi")}
WHY_ANY = ": it is the portable tarball's program"
OVERRIDE = {
    "armhf": """\
# The program is linked statically with armel's C library (ARMv5TE code),
# so that it runs on the first Raspberry Pi and the Pi Zero, whose ARMv6
# stops at the first instruction of Debian's armhf C library (ARMv7 code);
# the package's Built-Using names the glibc it holds.
gjeje: statically-linked-binary [usr/games/gjeje]
""",
}
OVERRIDE_ANY = """\
# The program is the portable tarball's, linked statically with the C
# library of Debian's {arch}; the package's Built-Using names the glibc it
# holds.
gjeje: statically-linked-binary [usr/games/gjeje]
"""
PROGRAM = "usr/games/gjeje"
COPYRIGHT = "usr/share/doc/gjeje/copyright"
OVERRIDES = "usr/share/lintian/overrides/gjeje"


def fail(message):
    sys.exit("FAIL: static_deb.py: " + message)


def kib(size):
    return math.ceil(size / 1024)


def control_with(text, fields):
    """TEXT's fields, each of FIELDS given its value (None: left out), in
    the order of dpkg-gencontrol: a new field before Section."""
    names = [line.split(":", 1)[0] if line[:1] not in (" ", "\t") else None for line in text.splitlines()]
    lines = []
    for name, line in zip(names, text.splitlines()):
        if name == "Section":
            lines += ["%s: %s" % (new, value) for new, value in fields.items() if new not in names and value is not None]
        if name in fields:
            if fields[name] is not None:
                lines.append("%s: %s" % (name, fields[name]))
            continue
        lines.append(line)
    return "\n".join(lines) + "\n"


def build(amd64_deb, program, glibc, arch, triplet, out):
    """OUT, ARCH's .deb: AMD64_DEB with PROGRAM, built by TRIPLET-g++ with
    the C library of the glibc source version GLIBC."""
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "tree")
        subprocess.run(["dpkg-deb", "--raw-extract", amd64_deb, tree], check=True)
        moment = os.stat(os.path.join(tree, PROGRAM)).st_mtime
        changed_files = (PROGRAM, COPYRIGHT, OVERRIDES)
        # dpkg-gencontrol's count: each file's size in KiB, rounded up, and
        # a folder or a file that is not there 1 or 0.
        before = sum(kib(os.path.getsize(os.path.join(tree, name))) for name in changed_files
                     if os.path.exists(os.path.join(tree, name)))
        made = []
        for folder in (os.path.dirname(os.path.dirname(OVERRIDES)), os.path.dirname(OVERRIDES)):
            if not os.path.isdir(os.path.join(tree, folder)):
                os.mkdir(os.path.join(tree, folder))
                made.append(folder)
                before -= 1
        # Stripped as dh_strip strips a program, by its compiler's own tools.
        subprocess.run([triplet + "-strip", "--remove-section=.comment", "--remove-section=.note", "-o",
                        os.path.join(tree, PROGRAM), program], check=True)
        os.chmod(os.path.join(tree, PROGRAM), 0o755)
        with open(os.path.join(tree, COPYRIGHT), encoding="utf-8") as given:
            header, rest = given.read().split("\n\n", 1)
        libc, why = WHY.get(arch, (arch, WHY_ANY))
        copyright = header + "\n" + GLIBC_TERMS.format(libc=libc, why=why) + "\n" + rest
        with open(os.path.join(tree, COPYRIGHT), "w", encoding="utf-8") as changed:
            changed.write(copyright)
        with open(os.path.join(tree, OVERRIDES), "a", encoding="utf-8") as changed:
            changed.write(OVERRIDE.get(arch, OVERRIDE_ANY).format(arch=arch))
        after = sum(kib(os.path.getsize(os.path.join(tree, name))) for name in changed_files)

        # Each changed file's sum, and its time stamp the package's.
        sums_path = os.path.join(tree, "DEBIAN", "md5sums")
        with open(sums_path, encoding="utf-8") as given:
            sums = dict(reversed(line.split("  ", 1)) for line in given.read().splitlines())
        for name in changed_files:
            if name not in sums and name != OVERRIDES:
                fail("%s lists no %s" % (amd64_deb, name))
            with open(os.path.join(tree, name), "rb") as data:
                sums[name] = hashlib.md5(data.read()).hexdigest()
            os.utime(os.path.join(tree, name), (moment, moment))
        for folder in made:
            os.utime(os.path.join(tree, folder), (moment, moment))
        with open(sums_path, "w", encoding="utf-8") as changed:
            changed.writelines("%s  %s\n" % (sums[name], name) for name in sorted(sums))

        control_path = os.path.join(tree, "DEBIAN", "control")
        with open(control_path, encoding="utf-8") as given:
            control = given.read()
        installed = dict(line.split(": ", 1) for line in control.splitlines() if ": " in line)
        if installed.get("Architecture") != "amd64":
            fail("%s is not the amd64 package" % amd64_deb)
        size = int(installed["Installed-Size"]) - before + after
        with open(control_path, "w", encoding="utf-8") as changed:
            changed.write(control_with(control, {
                "Architecture": arch, "Depends": None, "Installed-Size": str(size),
                "Built-Using": "glibc (= %s)" % glibc}))
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(int(moment)))
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", tree, out], check=True, env=env,
                       stdout=subprocess.DEVNULL)
