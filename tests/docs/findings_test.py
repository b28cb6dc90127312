#!/usr/bin/env python3
"""docs_test.py findings against planted stale words: a copy of the tree's
documents and of what the check reads passes as it is, and fails, naming
it, with a paragraph of MAINTAINING.md that gives a stale AppStream id (the
listing's old `gjeje`, or another reverse-DNS one) or names a lintian tag
that nothing of the tree holds any more.
  findings_test.py
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
# The tests' own helper, beside this folder.
sys.path.insert(0, str(TOP / "tests"))
from faults import check, finish  # noqa: E402
DOCS_TEST = TOP / "tests" / "docs" / "docs_test.py"
# What is planted at the end of MAINTAINING.md, and a part of the fault it
# must bring (None: it passes).
PLANTED = [
    ("", None),
    ("The AppStream listing's id is `gjeje`.", "gives the AppStream id gjeje, which is not the listing's"),
    ("Its AppStream id, `io.github.ana_kola.loja_e_vjeter`, is kept.",
     "gives the AppStream id io.github.ana_kola.loja_e_vjeter"),
    ("lintian is told to leave `binary-without-manpage` aside.",
     "names binary-without-manpage, which no override or check of the tree holds"),
]


def main():
    tracked = subprocess.run(["git", "-C", str(TOP), "ls-files", "-z"], capture_output=True, text=True,
                             check=True).stdout.split("\0")
    with tempfile.TemporaryDirectory() as work:
        for number, (paragraph, fault) in enumerate(PLANTED):
            tree = Path(work) / str(number)
            for name in (name for name in tracked if name):
                (tree / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(TOP / name, tree / name)
            with open(tree / "MAINTAINING.md", "a", encoding="utf-8") as book:
                book.write("\n" + paragraph + "\n")
            done = subprocess.run([sys.executable, str(DOCS_TEST), "findings", str(tree)], capture_output=True,
                                  text=True, check=False)
            said = done.stdout + done.stderr
            if fault is None:
                check(done.returncode == 0, f"the documents as they are fail: {said}")
            else:
                check(done.returncode != 0 and fault in said,
                      f"planted {paragraph!r}: status {done.returncode}, said: {said}")
    finish("the documents' findings and ids are the tree's; a stale AppStream id or lintian tag planted fails them")


if __name__ == "__main__":
    main()
