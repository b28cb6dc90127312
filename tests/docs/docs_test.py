#!/usr/bin/env python3
"""Checks that the documents cannot drift from the project.

    docs_test.py texts SOURCE_DIR GROFF MAN_DIR WINDOWS_README
        Every text of src/texts.json is quoted byte for byte by each document
        that quotes the game: README.md, and as the build fills them in,
        windows/README.txt (WINDOWS_README) and both manual pages as groff
        renders them (MAN_DIR holds the configured pages).
    docs_test.py layout SOURCE_DIR
        CONTRIBUTING.md's layout table has a row for every folder at the
        top and every file there, and names no other path and none that
        does not exist (but debian/'s, in a tree unpacked from the source
        tarball): what a file holds is written in its own opening lines.
    docs_test.py debian SOURCE_DIR
        The Debian releases of tools/debian.sh are the only ones that a
        file names, by codename or number; only documents name them by
        codename, the scripts read them from there.
    docs_test.py news SOURCE_DIR
        NEWS's release headings, newest first; where the tree holds the
        Debian packaging, each entry of debian/changelog is a revision of
        one of them, no earlier than its day in UTC, the top entry of the
        newest.
    docs_test.py dates SOURCE_DIR
        No document holds a date but a release's day: dated runs and
        histories belong to NEWS, commit messages and what a command prints.
    docs_test.py goals SOURCE_DIR
        Every goal of the Makefile has its one line for `make help`, the
        one list of the commands, and no document names a goal that the
        Makefile lacks.
    docs_test.py findings SOURCE_DIR
        Every lintian tag and appstreamcli finding that a document names is
        one that the tree's overrides or checks hold, and every AppStream id
        it gives is the listing's: none outlives what it spoke of.
    docs_test.py patterns SOURCE_DIR COMMAND BUILD_DIR
        Each line of CONTRIBUTING.md's code blocks that runs `make COMMAND
        TESTS=PATTERN`, with a comment saying what it selects, selects just
        that among the tests of BUILD_DIR, as ctest matches them: one test;
        the group GROUP, every test labelled GROUP; every case of the
        reader, the GoogleTest cases of tests/game/reader_test.cpp.
"""
import datetime
import json
import os
import re
import subprocess
import sys

TEXT_NAMES = ["prompt_text", "smaller_hint", "bigger_hint", "chances_head", "chances_tail", "loss_line", "win_line"]


def game_texts(source):
    """The game's texts, read from the one file that holds them."""
    with open(os.path.join(source, "src", "texts.json"), encoding="ascii") as data:
        texts = json.load(data)
    try:
        head, tail = texts["chances"]
        return {"prompt_text": texts["prompt"], "smaller_hint": texts["smaller"], "bigger_hint": texts["bigger"],
                "chances_head": head, "chances_tail": tail, "loss_line": texts["loss"], "win_line": texts["win"]}
    except (KeyError, ValueError) as error:
        sys.exit(f"FAIL: src/texts.json has no text {error}")


def quotes(document, texts, rendered_page=False):
    """What DOCUMENT gets wrong: a text it never quotes, or a quotation that
    begins as a text does but goes on otherwise. The chances line is its two
    pieces around N or a number of chances. A rendered manual page drops the
    prompt's last space where it ends a line, and only there."""
    prompt = re.escape(texts["prompt_text"])
    if rendered_page and texts["prompt_text"].endswith(" "):
        prompt = re.escape(texts["prompt_text"].rstrip(" ")) + "(?: |$)"
    wanted = {
        "the prompt": prompt,
        "the smaller hint": re.escape(texts["smaller_hint"]),
        "the bigger hint": re.escape(texts["bigger_hint"]),
        "the chances line": re.escape(texts["chances_head"]) + "(N|[1-9])" + re.escape(texts["chances_tail"]),
        "the loss line": re.escape(texts["loss_line"]),
        "the win line": re.escape(texts["win_line"]),
    }
    # A text ends a quotation: no letter goes on after it.
    wanted = {name: pattern + r"(?![^\W\d_])" for name, pattern in wanted.items()}
    wrong = [f"{name} (never quoted)" for name, pattern in wanted.items()
             if not re.search(pattern, document, re.MULTILINE)]
    # Where a text's first word is, one of the texts must be whole.
    anything = re.compile("|".join(wanted.values()), re.MULTILINE)
    starts = {" ".join(texts[name].split()[:2]) for name in TEXT_NAMES if name != "chances_tail"}
    for start in sorted(starts):
        for found in re.finditer(re.escape(start), document):
            if not anything.match(document, found.start()):
                line = document[found.start():].split("\n", 1)[0]
                wrong.append(f"{line!r} (a text misquoted)")
    return wrong

def rendered(groff, page):
    """The manual page as man shows it, on lines too long to break a text,
    with no bold, underline or colour."""
    return subprocess.run([groff, "-man", "-K", "utf8", "-Tutf8", "-P-cbou", "-rLL=300n", page],
                          check=True, capture_output=True, text=True).stdout


def texts_check(source, groff, man_dir, windows_readme):
    texts = game_texts(source)
    documents = {}
    for name, path in [("README.md", os.path.join(source, "README.md")),
                       ("windows/README.txt (filled in)", windows_readme)]:
        with open(path, encoding="utf-8-sig") as document:
            documents[name] = document.read()
    for page in ["gjeje.6", "sq/gjeje.6"]:
        documents[f"man/{page} (rendered)"] = rendered(groff, os.path.join(man_dir, page))
    failures = [f"{name} quotes the game wrongly: {', '.join(wrong)}"
                for name, document in documents.items() if (wrong := quotes(document, texts, "rendered" in name))]
    return failures, len(documents)


def tracked_files(source):
    """The project's files: git's list in a clone, every file in a tree
    unpacked from the source tarball."""
    if os.path.isdir(os.path.join(source, ".git")):
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], check=True, capture_output=True, text=True)
        return [name for name in listed.stdout.split("\0") if name]
    files = []
    for folder, subfolders, names in os.walk(source):
        subfolders[:] = [name for name in subfolders if not name.startswith("build") and name != "node_modules"]
        files += [os.path.relpath(os.path.join(folder, name), source) for name in names]
    return files


def layout_rows(source):
    """The paths in the first column of CONTRIBUTING.md's layout table."""
    with open(os.path.join(source, "CONTRIBUTING.md"), encoding="utf-8") as guide:
        text = guide.read()
    table = text.split("\n## Where things are\n", 1)
    if len(table) != 2:
        sys.exit("FAIL: CONTRIBUTING.md has no section \"Where things are\"")
    rows = []
    for line in table[1].split("\n## ", 1)[0].splitlines():
        if line.startswith("| `"):
            rows += re.findall(r"`([^`]+)`", line.split("|")[1])
    return rows


# The Debian packaging, which the source tarball leaves out.
PACKAGING = "debian/"


def layout_check(source):
    files = set(tracked_files(source))
    rows = layout_rows(source)
    unpacked = not os.path.isdir(os.path.join(source, ".git"))
    failures = [f"CONTRIBUTING.md names {row}, which does not exist" for row in rows
                if not os.path.exists(os.path.join(source, row)) and not (unpacked and row.startswith(PACKAGING))]
    # A row is a folder at the top or a file there: what a file within a
    # folder holds, its own opening lines say.
    failures += [f"CONTRIBUTING.md's layout names {row}, which is not a folder or a file at the top"
                 for row in rows if "/" in row.rstrip("/")]
    tops = {name.split("/", 1)[0] + ("/" if "/" in name else "") for name in files}
    failures += [f"{top} has no row in CONTRIBUTING.md's layout" for top in sorted(tops) if top not in rows]
    return failures, len(files)


# Debian's codenames, and where the project's release may be named by its
# codename: in documents, which say what the scripts do.
DEBIAN_CODENAMES = {"buster", "bullseye", "bookworm", "trixie", "forky", "duke"}
NAMING_DEBIAN = (".md", ".txt", ".in", "NEWS")


def debian_check(source):
    """Every Debian release a file names is one of tools/debian.sh's; only
    that file and the documents name one by its codename."""
    with open(os.path.join(source, "tools", "debian.sh"), encoding="utf-8") as home:
        text = home.read()
    values = dict(re.findall(r"^debian_(release|version)=(\S+)$", text, re.MULTILINE))
    listed = re.findall(r'^debian_releases="([^"]*)"$', text, re.MULTILINE)
    releases = dict(pair.split(":", 1) for pair in listed[0].split()) if listed else {}
    if set(values) != {"release", "version"} or releases.get(values.get("release")) != values.get("version"):
        return ["tools/debian.sh sets no debian_release and debian_version of its debian_releases"], 0
    failures = []
    names = [name for name in tracked_files(source)
             if name not in ("tools/debian.sh", "tests/docs/docs_test.py") and not name.endswith((".json", ".png", ".svg")) and
             not name.startswith(("fuzz/corpus/", "debian/changelog"))]
    for name in names:
        try:
            with open(os.path.join(source, name), encoding="utf-8") as file:
                text = file.read()
        except (UnicodeDecodeError, IsADirectoryError):
            continue
        for codename in sorted(set(re.findall(r"\b[a-z]+\b", text)) & DEBIAN_CODENAMES):
            if codename not in releases:
                failures.append(f"{name} names Debian's {codename}, none of {' '.join(releases)}")
            elif not name.endswith(NAMING_DEBIAN):
                failures.append(f"{name} names {codename}, which it should read from tools/debian.sh")
        failures += [f"{name} names Debian {number}, none of {' '.join(releases.values())}"
                     for number in sorted(set(re.findall(r"\bDebian (\d+)(?![\d.])", text)))
                     if number not in releases.values()]
    return failures, len(names)


NEWS_HEADING = re.compile(r"^\* gjeje (\d+)\.(\d+)\.(\d+), (\d{4}-\d{2}-\d{2})$")


def news_releases(source):
    """NEWS's release headings, "* gjeje 1.0.0, 2026-12-16", newest first, as
    (version as numbers, version, day); and the headings that are no such."""
    with open(os.path.join(source, "NEWS"), encoding="utf-8") as news:
        headings = [line for line in news.read().splitlines() if line.startswith("* ")]
    found = [(line, NEWS_HEADING.match(line)) for line in headings]
    releases = [(tuple(int(part) for part in match.groups()[:3]), ".".join(match.groups()[:3]), match.group(4))
                for _, match in found if match]
    return releases, [line for line, match in found if not match]


def changelog_entries(source):
    """The upstream version and UTC day of every entry of debian/changelog,
    as Debian's dpkg-parsechangelog reads them, newest first."""
    entries = subprocess.run(["dpkg-parsechangelog", "--all", "--format", "rfc822"], cwd=source, check=True,
                             capture_output=True, text=True).stdout
    versions = re.findall(r"^Version: (.+)$", entries, re.MULTILINE)
    days = [datetime.datetime.fromtimestamp(int(moment), datetime.timezone.utc).strftime("%Y-%m-%d")
            for moment in re.findall(r"^Timestamp: (\d+)$", entries, re.MULTILINE)]
    return list(zip(versions, days))


# The documents: for players, contributors and maintainers, in any folder.
DOCUMENTS = (".md", ".txt", ".6.in", "NEWS")


def dates_check(source):
    days = {day for _, _, day in news_releases(source)[0]}
    names = [name for name in tracked_files(source) if name.endswith(DOCUMENTS) and not name.startswith("fuzz/")]
    failures = []
    for name in names:
        with open(os.path.join(source, name), encoding="utf-8-sig") as document:
            for number, line in enumerate(document, 1):
                failures += [f"{name}:{number} holds the date {date}, which is no release's"
                             for date in re.findall(r"\b\d{4}-\d{2}-\d{2}\b", line) if date not in days]
    return failures, len(names)


def news_check(source):
    """NEWS's releases, newest first, each on a day no later than the one
    above; and where the tree has the Debian packaging, its entries are
    revisions of NEWS's releases, the newest of the newest, none dated
    before its release."""
    releases, others = news_releases(source)
    failures = [f"NEWS's heading {line!r} is not \"* gjeje X.Y.Z, YYYY-MM-DD\"" for line in others]
    if not releases:
        return failures + ["NEWS has no release"], 0
    failures += [f"NEWS's {newer[1]} of {newer[2]} comes above {older[1]} of {older[2]}, not after it"
                 for newer, older in zip(releases, releases[1:]) if not (newer[0] > older[0] and newer[2] >= older[2])]
    if not os.path.exists(os.path.join(source, "debian", "changelog")):
        return failures, len(releases)
    days = {version: day for _, version, day in releases}
    newest = releases[0][1]
    entries = changelog_entries(source)
    if not entries or not entries[0][0].startswith(newest + "-"):
        failures.append(f"debian/changelog's top entry is {entries[0][0] if entries else 'missing'}, "
                        f"not a revision of NEWS's newest release {newest}")
    for version, day in entries:
        upstream = version.rsplit("-", 1)[0]
        if "-" not in version or upstream not in days:
            failures.append(f"debian/changelog's {version} is no revision of a release of NEWS")
        elif day < days[upstream]:
            failures.append(f"debian/changelog's {version} is dated {day}, before its release on {days[upstream]}")
    return failures, len(releases)


USAGE = "usage: docs_test.py texts SOURCE_DIR GROFF MAN_DIR WINDOWS_README | layout SOURCE_DIR | debian SOURCE_DIR | news SOURCE_DIR " \
        "| dates SOURCE_DIR | goals SOURCE_DIR"


def goals_check(source):
    with open(os.path.join(source, "Makefile"), encoding="utf-8") as makefile:
        text = makefile.read().replace("\\\n", " ")
    # The goals as make has them, each processor's of tools/platforms among
    # them, which the help's lines and the documents name as ARCH.
    database = subprocess.run(["make", "-pq", "-C", source, "--no-print-directory", ".gjeje-no-such-goal"],
                              capture_output=True, text=True, check=False).stdout
    phony = re.search(r"^\.PHONY:(.*)$", database, re.MULTILINE)
    goals = phony.group(1).split() if phony else []
    failures = [] if goals else ["make's database has no .PHONY line"]
    platforms = re.search(r"^PLATFORMS := (.*)$", database, re.MULTILINE)
    arches = platforms.group(1).split() if platforms else []
    failures += [] if arches else ["make's database has no PLATFORMS"]

    def each(names):
        return [name.replace("ARCH", arch) for name in names for arch in (arches if "ARCH" in name else [""])]

    helped = each(re.findall(r"^## ([^:\s]+): \S", text, re.MULTILINE))
    failures += [f"make {goal} has no '## {goal}: ...' line for make help" for goal in goals if goal not in helped]
    failures += [f"make help names {goal}, which is no goal" for goal in helped if goal not in goals]
    failures += [f"make help names {goal} twice" for goal in sorted(set(helped)) if helped.count(goal) > 1]
    for document in ("README.md", "CONTRIBUTING.md", "MAINTAINING.md", "RELEASE-CHECKLIST.md"):
        with open(os.path.join(source, document), encoding="utf-8") as text:
            named = set(each(re.findall(r"`(?:sudo )?make ([a-z0-9-]+(?:ARCH)?|ARCH)", text.read())))
        failures += [f"{document} names make {goal}, which is no goal" for goal in sorted(named) if goal not in goals]
    return failures, len(goals)


# What a line of the guide may say a pattern selects, and which tests those
# are, of ctest's list: (name, labels) pairs.
READER_TESTS = "tests/game/reader_test.cpp"


def reader_suites(source):
    with open(os.path.join(source, READER_TESTS), encoding="utf-8") as tests:
        return set(re.findall(r"^TEST(?:_P|_F)?\((\w+),", tests.read(), re.MULTILINE))


def claimed(claim, listed, source):
    """The names of LISTED that CLAIM says, or None for a claim not known."""
    group = re.fullmatch(r"the group ([a-z0-9]+)", claim)
    if group:
        return {name for name, labels in listed if group.group(1) in labels}
    if claim == "every case of the reader":
        suites = reader_suites(source)
        return {name for name, labels in listed
                if "unit" in labels and re.sub(r"^\w+/", "", name).split(".")[0] in suites}
    return None


def patterns_check(source, command, build):
    with open(os.path.join(source, "CONTRIBUTING.md"), encoding="utf-8") as guide:
        blocks = re.findall(r"^```sh\n(.*?)^```", guide.read(), re.MULTILINE | re.DOTALL)
    lines = [re.fullmatch(r"make (\S+) TESTS=('[^']*'|\S+)(?: LIST=yes)? +# (.*)", line.strip())
             for block in blocks for line in block.splitlines()]
    lines = [line for line in lines if line and line.group(1) == command]
    if not lines:
        return [f"CONTRIBUTING.md runs make {command} with no TESTS pattern"], 0

    def ctest(*words):
        done = subprocess.run([os.environ.get("CTEST", "ctest"), "--test-dir", build, "--show-only=json-v1", *words],
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"FAIL: ctest could not list the tests of {build}: {done.stderr.strip()}")
        return [(test["name"], next((prop["value"] for prop in test.get("properties", [])
                                     if prop["name"] == "LABELS"), []))
                for test in json.loads(done.stdout)["tests"]]
    listed = ctest()
    failures = []
    for line in lines:
        # With LIST=yes, the same tests, named, not run.
        pattern, claim = line.group(2).strip("'"), line.group(3).removesuffix(", named, not run")
        selected = {name for name, _ in ctest("-R", pattern)}
        wanted = claimed(claim, listed, source)
        if claim == "one test":
            if len(selected) != 1:
                failures.append(f"make {command} TESTS={pattern} selects {len(selected)} tests, not one")
        elif wanted is None:
            failures.append(f"CONTRIBUTING.md says make {command} TESTS={pattern} selects \"{claim}\": "
                            "say one test, the group GROUP, or every case of the reader")
        elif not wanted:
            failures.append(f"make {command} TESTS={pattern}: {claim} is no test of {build}")
        elif selected != wanted:
            failures.append(f"make {command} TESTS={pattern} selects not {claim}: also "
                            f"{sorted(selected - wanted)[:3]}, but not {sorted(wanted - selected)[:3]}")
    return failures, len(lines)


# The documents' paragraphs that speak of what lintian or appstreamcli
# finds, or of the listing's AppStream id; what those checks are and hold
# (the overrides, the checks' code, the listing).
FINDINGS_DOCUMENTS = ("README.md", "CONTRIBUTING.md", "MAINTAINING.md", "RELEASE-CHECKLIST.md")
FINDING = re.compile(r"[a-z][a-z0-9]*(?:-[a-z0-9]+)+")
APP_ID = re.compile(r"[a-z0-9_]+(?:\.[a-z0-9_]+)*")
# The first label of a reverse-DNS id: a top-level domain.
REVERSED_TOP = {"io", "org", "com", "net", "page", "al", "eu", "de", "dev", "app"}
CHECKS_HOLD = ("debian/", "release/", "tests/release/", "tools/", "desktop/")


def findings_check(source):
    """Every lintian tag and appstreamcli finding that a document names, in
    a paragraph of lintian's, appstreamcli's or AppStream's (a backticked
    name-with-hyphens), is one that the overrides or the checks' own code
    still name; every AppStream id it gives, in a paragraph of AppStream's
    that speaks of the id (a backticked lower-case reverse-DNS name, or the
    name it says the id is), is the listing's or its developer's."""
    held = ""
    for name in tracked_files(source):
        if name.startswith(CHECKS_HOLD) and not name.endswith((".json", ".png", ".svg")):
            try:
                with open(os.path.join(source, name), encoding="utf-8") as file:
                    held += file.read() + "\n"
            except (UnicodeDecodeError, IsADirectoryError, FileNotFoundError):
                continue
    with open(os.path.join(source, "desktop", "gjeje.metainfo.xml.in"), encoding="utf-8") as listing:
        text = listing.read()
    ids = set(re.findall(r"<id>([^<]+)</id>", text)) | set(re.findall(r'<developer id="([^"]+)">', text))
    failures, named = [], 0
    for document in FINDINGS_DOCUMENTS:
        with open(os.path.join(source, document), encoding="utf-8") as file:
            paragraphs = re.split(r"\n\s*\n", file.read())
        for paragraph in paragraphs:
            tokens = re.findall(r"`([^`\n]+)`", paragraph)
            if re.search(r"lintian|appstreamcli|AppStream", paragraph):
                for token in tokens:
                    if FINDING.fullmatch(token):
                        named += 1
                        if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(token), held):
                            failures.append(f"{document} names {token}, which no override or check of the tree "
                                            "holds: a finding that is gone")
            if re.search(r"AppStream", paragraph) and re.search(r"\bids?\b", paragraph):
                given = set(re.findall(r"\bids? (?:is|are) `([^`]+)`", paragraph))
                for token in tokens:
                    if APP_ID.fullmatch(token) and (token in given or token.split(".")[0] in REVERSED_TOP):
                        named += 1
                        if token not in ids:
                            failures.append(f"{document} gives the AppStream id {token}, which is not the "
                                            f"listing's ({', '.join(sorted(ids))})")
    return failures, named


# Each check: its function, how many words its command line has (the check
# and its arguments), and what its count counts.
CHECKS = {
    "texts": (texts_check, 5, "{} documents"),
    "layout": (layout_check, 2, "{} files"),
    "debian": (debian_check, 2, "{} files"),
    "news": (news_check, 2, "{} releases in NEWS, and the Debian changelog's revisions of them"),
    "dates": (dates_check, 2, "{} documents"),
    "goals": (goals_check, 2, "{} goals, each in make help once, and the documents naming no other"),
    "patterns": (patterns_check, 4, "{} TESTS patterns, each selecting what CONTRIBUTING.md says"),
    "findings": (findings_check, 2, "{} lintian tags, appstreamcli findings and AppStream ids that the documents "
                 "name, each the tree's"),
}


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in CHECKS or CHECKS[sys.argv[1]][1] != len(sys.argv) - 1:
        sys.exit(USAGE)
    check, _, counted = CHECKS[sys.argv[1]]
    failures, count = check(*sys.argv[2:])
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("ok: " + counted.format(count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
