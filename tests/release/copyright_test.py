#!/usr/bin/python3
"""debian/copyright against licensecheck, as ftp-master reads it against the
.orig: the files git tracks but debian/ (the source tarball's) pass; a
planted file fails, by its name: a notice of another holder, a licence file
of another holder under the project's stanza, or a licence its stanza
lacks; and so does a remark inside a Copyright field. Each is planted in a tree of its own, which holds nothing
else. Prose that speaks of copyright is no notice, and passes.
  copyright_test.py
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
# The tests' own helper, beside this folder.
sys.path.insert(0, str(TOP / "tests"))
from faults import check as held, finish  # noqa: E402
CHECK = TOP / "tests" / "release" / "copyright_check.py"
# The planted notices and licence are put together as they are planted:
# written out here, they would be this file's own, which licensecheck
# reads too.
NOTICE = "Copy" + "right"
GPL = " ".join(("This program is free software; you can redistribute it and/or modify it under",
                "the terms of the GNU General", "Public License as published by the Free Software",
                "Foundation; either version 2 of the", "License, or (at your option) any", "later version."))
# What is planted, where, and a part of the fault it must bring (None: it passes).
PLANTED = [
    ("src/borrowed.cpp", f"// {NOTICE} (c) 2024 Jane Roe\nint borrowed;\n",
     "src/borrowed.cpp (Files: *): a notice names the holder 2024 Jane Roe"),
    ("fuzz/helper.py", f"# {GPL}\n",
     "fuzz/helper.py (Files: *): licensecheck finds the licence GPL-2+"),
    ("release/winget-schemas-1.12.0/extra.json", f"{{\"description\": \"{NOTICE} (c) Contoso Ltd\"}}\n",
     "release/winget-schemas-1.12.0/extra.json (Files: release/winget-schemas-1.12.0/*): "
     "a notice names the holder Contoso Ltd"),
    # Borrowed files' licence file under the project's own stanza: read as
    # the gjeje developers', which it is not.
    ("third/LICENSE", f"MIT License\n\n{NOTICE} (c) Jane Roe\n\nPermission is hereby granted.\n",
     "third/LICENSE (Files: *): a notice names the holder Jane Roe"),
    ("docs-note.md", "The copyright file names every holder of every file.\n", None),
]


def check(tree):
    return subprocess.run([sys.executable, str(CHECK), str(TOP / "debian" / "copyright"), str(tree)],
                          capture_output=True, text=True, check=False)


def main():
    tracked = subprocess.run(["git", "-C", str(TOP), "ls-files", "-z"], capture_output=True, text=True,
                             check=True).stdout.split("\0")
    with tempfile.TemporaryDirectory() as work:
        tree = Path(work) / "orig"
        for name in (name for name in tracked if name and not name.startswith("debian/")):
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(TOP / name, tree / name)
        done = check(tree)
        held(done.returncode == 0, f"the tracked files fail: {done.stdout}{done.stderr}")
        for number, (name, text, fault) in enumerate(PLANTED):
            planted = Path(work) / f"planted-{number}" / name
            planted.parent.mkdir(parents=True)
            planted.write_text(text, encoding="utf-8")
            done = check(Path(work) / f"planted-{number}")
            said = done.stdout + done.stderr
            if fault is None:
                held(done.returncode == 0, f"{name}, no notice, fails: {said}")
            else:
                held(done.returncode != 0 and f"FAIL: {fault}" in said,
                     f"{name} planted: status {done.returncode}, said: {said}")
        # A remark inside a Copyright field, as the file once held one.
        remarked = Path(work) / "copyright"
        remarked.write_text((TOP / "debian" / "copyright").read_text(encoding="utf-8").replace(
            " 2026 zhvilluesit e gjeje\n", " 2026 zhvilluesit e gjeje (the same, in Albanian)\n"), encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), str(remarked), str(tree)], capture_output=True, text=True,
                              check=False)
        held(done.returncode != 0 and "a remark in its Copyright, '2026 zhvilluesit e gjeje (the same, in Albanian)'"
             in done.stdout, f"a remark in a Copyright field: status {done.returncode}, said: {done.stdout}")
    finish("debian/copyright holds every holder and licence of the tracked files, and a planted one fails it")


if __name__ == "__main__":
    main()
