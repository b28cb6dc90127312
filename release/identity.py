#!/usr/bin/env python3
"""The project's identity, where the Debian packaging, the AppStream
listing and the forge's code owners carry it: the maintainer's name and
address (the code owners' lines the address alone), and the forge's
address (https://HOST/OWNER/REPO), with the address of its API that uscan
reads the releases from (https://api.HOST/repos/OWNER/REPO); and the
listing's reverse-DNS id and its developer's, derived once from the forge's
address (io.github.OWNER.REPO) and kept from then on: an id is
what every software centre knows the game by once a release publishes it.

    identity.py write FORGE MAINTAINER
        writes FORGE and MAINTAINER ("Name <address>") into every place of
        PLACES, and the ids where the tree's are still a placeholder's, and
        nothing else; refuses an address that is not
        https://HOST/OWNER/REPO, a placeholder's, and one of another forge
        than GitHub, whose addresses the release cannot write
    identity.py forge | maintainer
        the one the tree holds, once every place agrees on it
    identity.py check [FORGE]
        the release's check: a placeholder for the maintainer's address or
        the listing's id stops it, and so, given FORGE, does a packaging
        that names another forge than FORGE, or none, naming the file

Run from the top of the tree, or with the tree in GJEJE_TREE.
"""
import os
import re
import sys

# Each place: its file, the line that holds it (its one group is the
# value), the value as it derives from the identity, and whether it is the
# forge's or the maintainer's. The changelog's place is its top entry's
# trailer alone: the entries below are earlier uploads, signed as they were.
PLACES = [
    ("debian/control", r"^Maintainer: (.+)$", "{maintainer}", "maintainer"),
    ("debian/control", r"^Homepage: (.+)$", "{forge}", "forge"),
    ("debian/control", r"^Vcs-Browser: (.+)$", "{forge}", "forge"),
    ("debian/control", r"^Vcs-Git: (.+)$", "{forge}.git", "forge"),
    ("debian/copyright", r"^Source: (.+)$", "{forge}", "forge"),
    ("debian/upstream/metadata", r"^Bug-Database: (.+)$", "{forge}/issues", "forge"),
    ("debian/upstream/metadata", r"^Bug-Submit: (.+)$", "{forge}/issues/new", "forge"),
    ("debian/upstream/metadata", r"^Repository: (.+)$", "{forge}.git", "forge"),
    ("debian/upstream/metadata", r"^Repository-Browse: (.+)$", "{forge}", "forge"),
    ("debian/watch", r"^ +(https://\S+)/releases\?per_page=\d+ \\$", "{api}", "forge"),
    ("debian/watch", r"^ +(https://\S+)/releases/download/", "{forge}", "forge"),
    ("debian/changelog", r"^ -- (.+?)  \S", "{maintainer}", "maintainer"),
    ("desktop/gjeje.metainfo.xml.in", r'^  <url type="homepage">(.+)</url>$', "{forge}", "forge"),
    ("desktop/gjeje.metainfo.xml.in", r"^  <id>(.+)</id>$", "{app_id}", "id"),
    ("desktop/gjeje.metainfo.xml.in", r'^  <developer id="(.+)">$', "{developer_id}", "id"),
    (".github/CODEOWNERS", r"^/\.github/ (.+)$", "{address}", "maintainer"),
    (".github/CODEOWNERS", r"^/release/ (.+)$", "{address}", "maintainer"),
    (".github/CODEOWNERS", r"^/debian/ (.+)$", "{address}", "maintainer"),
]
FIRST_ONLY = {"debian/changelog"}
# The files that name the forge, which the release checks address by address.
FORGE_FILES = ["debian/control", "debian/copyright", "debian/upstream/metadata", "debian/watch",
               "desktop/gjeje.metainfo.xml.in"]
# The one forge whose addresses the release writes: its download addresses
# (/releases/download/TAG/FILE, in winget's manifests and debian/watch), its
# API's (https://api.HOST/repos/OWNER/REPO, in debian/watch), its pages'
# (/blob/TAG/LICENSE, /releases/tag/TAG, /issues), and its workflows, which
# make and publish the release. The reverse-DNS domain of a project there
# is its pages'.
FORGE_HOST, PAGES = "github.com", "io.github"
# The one address of those files that is not the forge's.
OTHER_ADDRESSES = ("https://www.debian.org/doc/packaging-manuals/",)
FORGE = re.compile(r"https://([A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)/([A-Za-z0-9_.-]+)/([A-Za-z0-9_.-]+)")
MAINTAINER = re.compile(r"([^<>,\n]*[^<>,\s])\s<([^<>@\s]+@([A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*))>")
HINT = "(MAINTAINING.md, The project's identity)"


def fail(message):
    print("FAIL: identity.py: " + message, file=sys.stderr)
    sys.exit(1)


def placeholder(domain):
    """Whether DOMAIN is one that no one owns (RFC 2606 and RFC 6761):
    example.com, .net and .org, .example, .invalid, .test, .localhost."""
    domain = domain.lower()
    return any(domain == name or domain.endswith("." + name)
               for name in ("example.com", "example.net", "example.org", "example", "invalid", "test",
                            "localhost"))


def address_of(maintainer):
    """The address of "Name <address>"."""
    match = MAINTAINER.fullmatch(maintainer)
    return match.group(2) if match else ""


def api_of(forge):
    host, path = forge[len("https://"):].split("/", 1)
    return "https://api.%s/repos/%s" % (host, path)


def ids_of(forge):
    """The listing's id and its developer's, as AppStream writes them: each
    part in lower case, with _ for any other character, and before a digit."""
    _, owner, repo = FORGE.fullmatch(forge).groups()
    labels = PAGES.split(".") + [owner, repo]
    parts = [re.sub(r"^(?=\d)", "_", re.sub(r"\W", "_", label.lower())) for label in labels]
    return ".".join(parts), ".".join(parts[:-1])


def placeholder_id(app_id):
    """Whether APP_ID is of a domain that no one owns."""
    labels = app_id.split(".")
    return placeholder(labels[0]) or placeholder(".".join(reversed(labels[:2])))


def read(top, name):
    try:
        with open(os.path.join(top, name), encoding="utf-8") as source:
            return source.read()
    except OSError as error:
        fail("cannot read %s: %s" % (name, error.strerror))


def spans(text, name, pattern):
    """The spans of the place's value in TEXT: exactly one, or the first
    of the changelog's."""
    found = [match.span(1) for match in re.finditer(pattern, text, re.MULTILINE)]
    if name in FIRST_ONLY:
        found = found[:1]
    if len(found) != 1:
        fail("%s has %s line of the form %s, so its place of the identity is not known"
             % (name, "no" if not found else "more than one", pattern))
    return found[0]


def located(top):
    """Each file's text, read once, and every place's span in it: (file,
    (start, end), template, kind) for each place of PLACES."""
    texts, places = {}, []
    for name, pattern, template, kind in PLACES:
        text = texts.setdefault(name, read(top, name))
        places.append((name, spans(text, name, pattern), template, kind))
    return texts, places


def current(top, kind):
    """The tree's forge or maintainer, as debian/control gives it first,
    once every other place derives from the same."""
    texts, places = located(top)
    given = [(name, texts[name][start:end], template) for name, (start, end), template, place_kind in places
             if place_kind == kind]
    value = given[0][1]
    values = {kind: value, "api": api_of(value) if kind == "forge" else "", "address": address_of(value)}
    for name, held, template in given:
        if held != template.format(**values):
            fail("%s gives %s where debian/control's %s gives %s: run make identity to write one in every place %s"
                 % (name, held, kind, template.format(**values), HINT))
    return value


def checked_forge(forge):
    match = FORGE.fullmatch(forge)
    if not match or match.group(3).endswith(".git"):
        fail("the forge's address %s is not https://HOST/OWNER/REPO" % forge)
    if placeholder(match.group(1)):
        fail("the forge's address %s is a placeholder's: give the project's own" % forge)
    if match.group(1).lower() != FORGE_HOST:
        fail("the forge's address %s is not on %s, the one forge whose addresses the release writes (its "
             "downloads', its API's, its pages') and whose workflows make it: give the project's address there"
             % (forge, FORGE_HOST))


def checked_maintainer(maintainer):
    match = MAINTAINER.fullmatch(maintainer)
    if not match:
        fail('the maintainer %r is not "Name <address>"' % maintainer)
    if placeholder(match.group(3)):
        fail("the maintainer's address %s is a placeholder: give the maintainer's own" % match.group(2))


def write(top, forge, maintainer):
    checked_forge(forge)
    checked_maintainer(maintainer)
    # Every place is found before any file is written, so that a tree whose
    # places are not all there is left as it was. Within a file, the last
    # place first, so that the spans before it stay where they were.
    texts, places = located(top)
    held = [texts[name][start:end] for name, (start, end), _, kind in places if kind == "id"]
    ids = list(ids_of(forge)) if placeholder_id(held[0]) else held
    values = {"forge": forge, "maintainer": maintainer, "address": address_of(maintainer), "api": api_of(forge),
              "app_id": ids[0], "developer_id": ids[1]}
    for name, (start, end), template, _ in sorted(places, key=lambda place: (place[0], -place[1][0])):
        texts[name] = texts[name][:start] + template.format(**values) + texts[name][end:]
    for name, text in texts.items():
        with open(os.path.join(top, name), "w", encoding="utf-8") as out:
            out.write(text)
    print("the identity written: the forge %s and the maintainer %s, in %s; the AppStream id %s%s"
          % (forge, maintainer, ", ".join(sorted(texts)), ids[0],
             " (derived once, and kept)" if ids != held else ", kept as the tree had it"))


def check(top, forge):
    """The release's check. The forge's address is compared as GitHub
    compares it: host, owner and repository without regard to case, so
    that a packaging written ana-kola/gjeje builds on Ana-Kola/gjeje."""
    for name, pattern, _, kind in PLACES:
        if kind != "maintainer":
            continue
        found = re.search(pattern, read(top, name), re.MULTILINE)
        address = found and re.search(r"<([^<>]*)>$|^([^<>\s]+@[^<>\s]+)$", found.group(1))
        if not address:
            fail("%s names no maintainer's address" % name)
        given = address.group(1) or address.group(2)
        if placeholder(given.rpartition("@")[2]):
            fail("%s gives the maintainer's address as %s, a placeholder: write the maintainer's own there "
                 "(make identity) %s" % (name, given, HINT))
    name, pattern = next((name, pattern) for name, pattern, template, _ in PLACES if template == "{app_id}")
    text = read(top, name)
    start, end = spans(text, name, pattern)
    if placeholder_id(text[start:end]):
        fail("%s gives the AppStream id %s, a placeholder's: make identity writes the project's %s"
             % (name, text[start:end], HINT))
    if forge is None:
        return
    if not FORGE.fullmatch(forge):
        fail("the forge's address %s is not the project's, https://HOST/OWNER/REPO" % forge)
    ours = forge.lower()
    api = api_of(ours)
    for name in FORGE_FILES:
        text = read(top, name)
        for address in re.findall(r"https://[^\s\"'<>]*", text):
            lower = address.lower()
            if not (lower in (ours, ours + ".git") or lower.startswith((ours + "/", api + "/"))
                    or address.startswith(OTHER_ADDRESSES)):
                fail("%s names %s, which is not of the forge's address %s: write the project's there "
                     "(make identity) %s" % (name, address, forge, HINT))
        if ours not in text.lower():
            fail("%s does not name the forge's address %s: write it there (make identity) %s" % (name, forge, HINT))


def main(argv):
    top = os.environ.get("GJEJE_TREE") or "."
    usage = "usage: identity.py write FORGE MAINTAINER | forge | maintainer | check [FORGE]"
    if argv[:1] == ["write"] and len(argv) == 3:
        write(top, argv[1], argv[2])
    elif argv in (["forge"], ["maintainer"]):
        print(current(top, argv[0]))
    elif argv[:1] == ["check"] and len(argv) <= 2:
        check(top, argv[1] if len(argv) == 2 else None)
    else:
        fail(usage)


if __name__ == "__main__":
    main(sys.argv[1:])
