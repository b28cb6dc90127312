#!/usr/bin/env python3
"""Builds the Windows installer with wixl (msitools), the same bytes wherever
and whenever it is made, from a folder of the files that the .zip ships:
the one builder of an .msi, for the release, the signed release and the
tests alike.

    msi.py STAGE ICON VERSION OUTPUT.msi

The package's layout is windows/gjeje.wxs of the tree this script is in.

wixl draws a new package code and stamps the summary with the time of the
build, and its summary names no language but English's. So the package
code is derived here from the version and the release's date
(SOURCE_DATE_EPOCH, else the release's moment, from NEWS's top heading),
and wixl runs under faketime, stopped at that date, as
are the times of the files it packs into its cabinet; the package code
wixl drew and the summary's language are then written over in place, in
the file, with texts of the same length. The product code is derived
from the version alone: each release keeps its own, and the upgrade code
in gjeje.wxs, which never changes, is the namespace of both.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

from archive import source_date_epoch


def build(stage, icon, version, output):
    """The installer of the files in STAGE, with ICON, for VERSION, as OUTPUT."""
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    wxs = os.path.join(source_dir, "windows", "gjeje.wxs")
    output = os.path.abspath(output)
    epoch = source_date_epoch(source_dir)
    with open(wxs, encoding="utf-8") as source:
        found = re.search(r'UpgradeCode="\{([0-9A-Fa-f-]{36})\}"', source.read())
    if not found:
        sys.exit("msi.py: no UpgradeCode in %s" % wxs)
    namespace = uuid.UUID(found.group(1))
    product = uuid.uuid5(namespace, "gjeje product %s" % version)
    package = uuid.uuid5(namespace, "gjeje package %s %d" % (version, epoch))
    with tempfile.TemporaryDirectory() as work:
        files = os.path.join(work, "stage")
        shutil.copytree(stage, files)
        shutil.copy(icon, os.path.join(work, "gjeje.ico"))
        for folder, _, names in os.walk(work):
            for name in names:
                os.utime(os.path.join(folder, name), (epoch, epoch))
        stopped_at = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))
        command = ["faketime", "-f", stopped_at, "wixl", "-a", "x64", "-o", output,
                   "-D", "Version=%s" % version,
                   "-D", "ProductCode={%s}" % str(product).upper(),
                   "-D", "PackageCode={%s}" % str(package).upper(),
                   "-D", "Stage=stage", "-D", "Icon=gjeje.ico", os.path.abspath(wxs)]
        # wixl takes its sources' paths relative to where it runs.
        run = subprocess.run(command, cwd=work, env=dict(os.environ, TZ="UTC"),
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("msi.py: wixl failed:\n%s%s" % (run.stdout, run.stderr))
    summary = subprocess.run(["msiinfo", "suminfo", output], check=True, capture_output=True,
                             text=True).stdout
    drawn = re.search(r"^Revision number \(UUID\): (\{[0-9A-F-]{36}\})$", summary, re.MULTILINE)
    if not drawn:
        sys.exit("msi.py: no package code in the summary of %s" % output)
    with open(output, "rb") as built:
        data = built.read()
    # The summary is a property set of plain texts, and a compound file keeps
    # no sums: a text of the same length, found once, is safely replaced.
    for old, new in ((drawn.group(1), "{%s}" % str(package).upper()), ("x64;1033", "x64;1052")):
        if data.count(old.encode()) != 1:
            sys.exit("msi.py: %s is not found exactly once in %s" % (old, output))
        data = data.replace(old.encode(), new.encode())
    with open(output, "wb") as built:
        built.write(data)
    return 0


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: msi.py STAGE ICON VERSION OUTPUT")
    return build(*sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
