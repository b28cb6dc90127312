#!/usr/bin/env python3
"""Checks the Albanian that the project writes against Debian's Albanian
dictionary (hunspell with myspell-sq), and that each word of
tests/docs/sq-words.txt's second table is written one way only.

    spelling_test.py SOURCE_DIR

Checked: the page (index.html, the manifest), windows/README.txt's Albanian
half, the Albanian manual page, the menu entry's [sq] keys, the AppStream
listing's xml:lang="sq" texts and the installer's Albanian strings. The
game's own texts are left out wherever they are quoted: they are fixed, in
ASCII without diacritics. So are file names, commands and other words with
a digit, a dot or an @ inside them.
"""
import html.parser
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

DICTIONARY = "sq_AL"


class PageText(html.parser.HTMLParser):
    """The words of an HTML page that a reader sees or hears: its text, its
    title, its description and its labels."""

    def __init__(self):
        super().__init__()
        self.parts = []
        self.skipping = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("script", "style"):
            self.skipping += 1
        if attrs.get("name") == "description":
            self.parts.append(attrs.get("content") or "")
        for name in ("aria-label", "alt", "title"):
            if attrs.get(name):
                self.parts.append(attrs[name])

    def handle_endtag(self, tag):
        if tag in ("script", "style"):
            self.skipping -= 1

    def handle_data(self, data):
        if not self.skipping:
            self.parts.append(data)


def read(source, path):
    with open(os.path.join(source, path), encoding="utf-8-sig") as file:
        return file.read()


def page(source):
    parser = PageText()
    parser.feed(read(source, "web/index.html"))
    return "\n".join(parser.parts)


def manifest(source):
    found = re.search(r'"description": "([^"]*)"', read(source, "web/manifest.webmanifest"))
    return found.group(1) if found else sys.exit("FAIL: the manifest has no description")


def windows_readme(source):
    text = read(source, "windows/README.txt")
    start, end = text.find("\nSHQIP"), text.find("\nENGLISH")
    if start < 0 or end < start:
        sys.exit("FAIL: windows/README.txt has no SHQIP half before its ENGLISH one")
    return text[text.index("\n", start + 1):end]


def manual_page(source):
    """The Albanian page's words: the macros' arguments kept, the requests,
    comments and escapes dropped."""
    words = []
    for line in read(source, "man/sq/gjeje.6.in").splitlines():
        if line.startswith(("'\\\"", '.\\"')):
            continue
        if line.startswith("."):
            macro, _, rest = line[1:].partition(" ")
            if macro not in ("B", "I", "BR", "RB", "BI", "IB", "IR", "RI", "SH", "SS", "TH"):
                continue
            line = rest.replace('"', "")
        words.append(re.sub(r"\\f[BIRP]|\\\(\w\w|\\[-&e]|\(c\)", " ", line))
    return "\n".join(words)


def desktop_entry(source):
    return "\n".join(value for key, value in re.findall(r"^(\w+)\[sq\]=(.*)$", read(source, "desktop/gjeje.desktop"),
                                                        re.MULTILINE)).replace(";", " ")


def listing(source):
    root = ET.fromstring(read(source, "desktop/gjeje.metainfo.xml.in"))
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    return "\n".join("".join(element.itertext()) for element in root.iter() if element.get(lang) == "sq")


def installer(source):
    text = read(source, "windows/gjeje.wxs")
    return "\n".join(re.findall(r'(?:Comments|Description|DowngradeErrorMessage)="([^"]*)"', text))


SOURCES = {
    "web/index.html": page,
    "web/manifest.webmanifest": manifest,
    "windows/README.txt": windows_readme,
    "man/sq/gjeje.6.in": manual_page,
    "desktop/gjeje.desktop": desktop_entry,
    "desktop/gjeje.metainfo.xml.in": listing,
    "windows/gjeje.wxs": installer,
}


def game_texts(source):
    """The game's own texts, which are plain ASCII and not checked: the
    templates name them by their @VARIABLES@, some documents quote them."""
    texts = json.loads(read(source, "src/texts.json"))
    return [text for value in texts.values() if value is not texts.get("about")
            for text in (value if isinstance(value, list) else [value])]


def words_of(text, texts):
    for quoted in texts:
        text = text.replace(quoted.strip(), " ")
    # What the build fills in stands apart from the words around it.
    text = re.sub(r"@[A-Z_]+@", " ", text)
    for token in text.split():
        word = token.strip(".,:;!?()[]«»\"'“”„<>|/…")
        # File names, commands, numbers and @VARIABLES@ are no words.
        if not word or re.search(r"[^\w'’-]|\d|_", word):
            continue
        yield word


def word_lists(source):
    """The words the dictionary lacks, kept on purpose; and each word's one
    spelling, with the forms that must not appear."""
    extra, avoid = set(), {}
    for line in read(source, "tests/docs/sq-words.txt").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if " " in line:
            wrong, right = line.split()
            avoid[wrong] = right
        else:
            extra.add(line)
    return extra, avoid


def main():
    source = sys.argv[1]
    extra, avoid = word_lists(source)
    texts = game_texts(source)
    failures = []
    for path, extract in SOURCES.items():
        words = sorted(set(words_of(extract(source), texts)))
        if not words:
            failures.append(f"{path}: no Albanian found to check")
            continue
        run = subprocess.run(["hunspell", "-d", DICTIONARY, "-l"], input="\n".join(words), capture_output=True,
                             text=True, check=False)
        if run.returncode != 0 or run.stderr.strip():
            sys.exit(f"FAIL: hunspell -d {DICTIONARY} did not run: {run.stderr.strip()}")
        unknown = sorted(set(run.stdout.split()) - extra)
        if unknown:
            failures.append(f"{path}: not in the dictionary nor in tests/docs/sq-words.txt: {' '.join(unknown)}")
        for word in words:
            if word.lower() in avoid:
                failures.append(f"{path}: '{word}' is written '{avoid[word.lower()]}' everywhere")
        print(f"{path}: {len(words)} words, spelled")
    if failures:
        sys.exit("FAIL: " + "\nFAIL: ".join(failures))


if __name__ == "__main__":
    main()
