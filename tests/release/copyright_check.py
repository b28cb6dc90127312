#!/usr/bin/python3
"""Every holder and licence that Debian's licensecheck finds in a source tree
(the unpacked .orig, or the files git tracks), as debian/copyright must give
them: each file covered by a Files stanza, each licence it names in that
stanza's License (a licence file aside: it is the licence of the files
beside it), and each holder of a copyright notice in the file (a line
"Copyright (c) ...", "Copyright © ..." or "Copyright YEAR ...") among that
stanza's holders, each a line of its Copyright: so a licence file whose
notice is another's than its stanza's holders fails, as a licence file of
borrowed files under the project's own stanza would. Years aside: a holder
is its name. Prose that speaks of copyright is not a notice. A Copyright
field holds holders alone: a remark there, in parentheses, is a fault, as
ftp-master reads it; it goes in the stanza's Comment. Each fault is one
line; the status is 1 if there is any. Debian's python3-debian reads the
copyright file, so this runs on Debian's own Python.
  copyright_check.py COPYRIGHT DIR
"""

import re
import subprocess
import sys
from pathlib import Path

from debian.copyright import Copyright

# The lockfile names the licence of each npm package it pins, as data: it
# holds none of their code, which npm ci fetches.
LICENCES_AS_DATA = {"package-lock.json"}
# A licence file is the licence of the files beside it, whose stanza names
# their holders; it is not listed itself (lintian's
# license-file-listed-in-debian-copyright), but falls under their stanza.
LICENCE_FILES = re.compile(r"(.*/)?(LICEN[CS]E|COPYING)(\.\w+)?")
NOTICE = re.compile(r"copyright\s*(\(c\)|©|\d{4})", re.IGNORECASE)
YEARS = re.compile(r"\b\d{4}(\s*[-,]\s*\d{4})*\b")


def words(text):
    """TEXT as its lower-case words, so that punctuation and line ends aside
    two spellings compare equal."""
    return " " + " ".join(re.findall(r"\w+", text.lower())) + " "


def faults_of(copyright_path, top):
    with open(copyright_path, encoding="utf-8") as text:
        copyright = Copyright(text)
    files = sorted(str(path.relative_to(top)) for path in Path(top).rglob("*") if path.is_file())
    # A picture holds no notice that licensecheck could read, only bytes it
    # would take for text: it needs its stanza alone.
    binary = []
    for name in files:
        with open(Path(top) / name, "rb") as file:
            if b"\0" in file.read(8192):
                binary.append(name)
    found = subprocess.run(["licensecheck", "--check", ".", "--ignore", "^$", "--copyright",
                            "--shortname-scheme=debian", "--machine", "--lines", "0", "--",
                            *[name for name in files if name not in binary]],
                           cwd=top, capture_output=True, text=True, check=False)
    if found.returncode != 0:
        return [f"licensecheck failed: {found.stderr.strip()}"]
    faults = [f"{name}: no Files stanza of {copyright_path} covers it" for name in binary
              if copyright.find_files_paragraph(name) is None]
    for stanza in copyright.all_files_paragraphs():
        for each in stanza.copyright.splitlines():
            if "(" in each:
                faults.append(f"{copyright_path} (Files: {' '.join(stanza.files)}): a remark in its Copyright, "
                              f"{each.strip()!r}: a remark goes in the stanza's Comment")
    for line in found.stdout.splitlines():
        path, licences, holders = line.split("\t")
        stanza = copyright.find_files_paragraph(path)
        if stanza is None:
            faults.append(f"{path}: no Files stanza of {copyright_path} covers it")
            continue
        where = f"{path} (Files: {' '.join(stanza.files)})"
        given = set(re.split(r"\s+(?:or|and)\s+|,\s*", stanza.license.synopsis))
        if licences != "UNKNOWN" and path not in LICENCES_AS_DATA and not LICENCE_FILES.fullmatch(path):
            for licence in re.split(r" and/or | and | or ", licences):
                if licence not in given:
                    faults.append(f"{where}: licensecheck finds the licence {licence}, which its stanza lacks")
        if holders == "*No copyright*":
            continue
        notices = [words(notice) for notice in
                   (Path(top) / path).read_text(encoding="utf-8", errors="replace").splitlines()
                   if NOTICE.search(notice)]
        # Each notice that licensecheck took a holder from names one of the
        # stanza's holders; licensecheck's holder may run on past the name.
        listed = [words(YEARS.sub(" ", each)) for each in stanza.copyright.splitlines() if each.strip()]
        for holder in holders.split(" / "):
            name = words(YEARS.sub(" ", holder))
            for notice in (notice for notice in notices if name.strip() and name in notice):
                if not any(each in notice for each in listed):
                    faults.append(f"{where}: a notice names the holder {holder.strip()}, whom its stanza lacks")
                    break
    return faults


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: copyright_check.py COPYRIGHT DIR")
    faults = faults_of(*sys.argv[1:])
    for fault in faults:
        print(f"FAIL: {fault}")
    if faults:
        sys.exit(1)
    print("debian/copyright gives every holder and licence that licensecheck finds")


if __name__ == "__main__":
    main()
