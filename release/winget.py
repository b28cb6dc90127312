#!/usr/bin/env python3
"""winget's manifests for a release's Windows files: the multi-file set
that winget's community repository takes (a version, an installer and a
default locale manifest, and the Albanian locale), in the layout of that
repository, manifests/g/GjejeDevelopers/Gjeje/VERSION/. The installer
manifest has two installers: the .msi, per machine, and the .zip as a
portable program, which gives the command gjeje.

    winget.py write DIST FORGE [FOLDER]
        the manifests for DIST's .msi and .zip, as the release vVERSION of
        the project at FORGE (its forge's address, https://HOST/OWNER/REPO)
        holds them, into FOLDER (DIST/winget)
    winget.py check FOLDER DIST
        the manifests in FOLDER against winget's own JSON schemas
        (winget-schemas-1.12.0/), and against DIST's .msi and .zip: their
        addresses and SHA-256, the .msi's ProductCode and UpgradeCode in its
        own entry, its Manufacturer, ProductName and ProductVersion, which
        winget matches an installed game by, and the game's path in the
        .zip; the release's day, LICENSE's copyright

The .msi's ProductCode, UpgradeCode, Manufacturer (the Publisher),
ProductName (the PackageName) and ProductVersion are read from the .msi
itself (msiinfo, msitools). The package's, publisher's, licence's and
release notes' addresses are the forge's, so that a reviewer sees that the
installer's address is the publisher's. The InstallerType is wix for a
.msi that bears WiX's marks and msi for another (wixl leaves none).
The manifests are written as plain YAML, every value quoted, so that no
value is read as another type.
"""
import functools
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

SCHEMA = "1.12.0"
IDENTIFIER = "GjejeDevelopers.Gjeje"
SCHEMA_URL = "https://aka.ms/winget-manifest.%s.%s.schema.json"
HERE = os.path.dirname(os.path.abspath(__file__))
# winget's own JSON schemas of the manifests, as winget-cli publishes them
# (SOURCE and LICENSE beside them).
SCHEMAS = os.path.join(HERE, "winget-schemas-" + SCHEMA)
# Each locale's short description is the software-centre listing's summary
# in its language.
LISTING = os.path.join(HERE, "..", "desktop", "gjeje.metainfo.xml.in")
LOCALES = {"en-US": None, "sq-AL": "sq"}
LICENSE = os.path.join(HERE, "..", "LICENSE")
# The installer's language is Albanian (its ProductLanguage, 1052).
INSTALLER_LOCALE = "sq-AL"
# What a player types to play once the .zip is installed.
COMMAND = "gjeje"
MONIKER = "gjeje"
TAGS = ["game", "guessing-game", "number", "console", "albanian"]
USAGE = "usage: winget.py write DIST FORGE [FOLDER] | check FOLDER DIST"
FORGE_PATTERN = r"https://[^/]+/[^/]+/[^/]+"
KINDS = {"version": "%s.yaml", "installer": "%s.installer.yaml", "defaultLocale": "%s.locale.%s.yaml",
         "locale": "%s.locale.%s.yaml"}


def fail(message):
    sys.exit("winget.py: " + message)


def the_msi(dist):
    found = glob.glob(os.path.join(dist, "gjeje-*-windows-x86_64.msi"))
    if len(found) != 1:
        fail("%s holds %d Windows installers, not one" % (dist, len(found)))
    return found[0]


# What the installers, LICENSE and the release's day say is read once a
# run, however many fields the manifests take from it: each is a program
# run or a whole file read.
@functools.cache
def msiinfo(*args):
    done = subprocess.run(["msiinfo", *args], capture_output=True, text=True)
    if done.returncode != 0:
        fail("msiinfo cannot read %s: %s" % (args[1], done.stderr.strip()))
    return done.stdout


def msi_property(msi, name):
    """NAME's value in the .msi's Property table."""
    values = re.findall(r"^%s\t(.+?)\r?$" % re.escape(name), msiinfo("export", msi, "Property"), re.MULTILINE)
    if len(values) != 1:
        fail("%s has no %s in its Property table" % (msi, name))
    return values[0]


def product_code(msi):
    code = msi_property(msi, "ProductCode")
    if not re.fullmatch(r"\{[0-9A-F-]{36}\}", code):
        fail("%s's ProductCode %s is not a GUID" % (msi, code))
    return code


@functools.cache
def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest().upper()


def version_of(msi):
    return re.fullmatch(r"gjeje-(.+)-windows-x86_64\.msi", os.path.basename(msi)).group(1)


def installer_type(msi):
    """wix for a .msi that WiX's tools made, which leave their mark in its
    Property table (WIX* properties) or as its creating application; msi
    for any other, as winget's update tools tell them apart."""
    names = re.findall(r"^(\w+)\t", msiinfo("export", msi, "Property"), re.MULTILINE)
    application = re.findall(r"^Application: (.*)$", msiinfo("suminfo", msi), re.MULTILINE)
    if any(name.upper().startswith("WIX") for name in names) or any(
            "Windows Installer XML" in made or "WiX" in made for made in application):
        return "wix"
    return "msi"


def upgrade_code(msi):
    code = msi_property(msi, "UpgradeCode")
    if not re.fullmatch(r"\{[0-9A-F-]{36}\}", code):
        fail("%s's UpgradeCode %s is not a GUID" % (msi, code))
    return code


def the_zip(dist):
    found = glob.glob(os.path.join(dist, "gjeje-*-windows-x86_64.zip"))
    if len(found) != 1:
        fail("%s holds %d Windows .zip files, not one" % (dist, len(found)))
    return found[0]


@functools.cache
def program_in(archive):
    """The game's path inside the .zip, as winget names it (backslashes)."""
    with zipfile.ZipFile(archive) as packed:
        found = [name for name in packed.namelist() if name.rsplit("/", 1)[-1] == "gjeje.exe"]
    if len(found) != 1:
        fail("%s holds %d gjeje.exe, not one" % (archive, len(found)))
    return found[0].replace("/", "\\")


@functools.cache
def copyright_line():
    """LICENSE's own notice, year and all."""
    with open(LICENSE, encoding="utf-8") as text:
        found = [line.strip() for line in text if line.startswith("Copyright ")]
    if len(found) != 1:
        fail("%s has %d copyright lines, not one" % (LICENSE, len(found)))
    return found[0]


@functools.cache
def release_date(source_dir):
    """The release's day (YYYY-MM-DD), from its one reader."""
    said = subprocess.run(["cmake", "-P", os.path.join(source_dir, "cmake", "Version.cmake")], capture_output=True,
                          text=True)
    if said.returncode != 0:
        fail("cmake/Version.cmake: %s" % said.stderr.strip())
    return said.stdout.split()[2]


def manifests(dist, forge):
    """Each manifest's file name, type and fields, in order: a field's value
    is a text, a list, or a list of (key, value) pairs for a mapping."""
    msi, archive = the_msi(dist), the_zip(dist)
    version = version_of(msi)
    tag = "v" + version
    common = [("PackageIdentifier", IDENTIFIER), ("PackageVersion", version)]
    address = "%s/releases/download/%s/" % (forge, tag)
    code = product_code(msi)
    # `winget install --location` is refused for the .msi: installed to
    # another folder (INSTALLDIR), it is not removed from there (MAINTAINING.md).
    installer = [("Architecture", "x64"), ("InstallerType", installer_type(msi)), ("Scope", "machine"),
                 ("InstallerUrl", address + os.path.basename(msi)), ("InstallerSha256", sha256(msi)),
                 ("InstallModes", ["interactive", "silent", "silentWithProgress"]),
                 ("UnsupportedArguments", ["location"]), ("UpgradeBehavior", "install"), ("ProductCode", code),
                 ("AppsAndFeaturesEntries", [[("ProductCode", code), ("UpgradeCode", upgrade_code(msi))]])]
    # The .zip, installed as a portable program for the user alone, without
    # an administrator: the game as a command.
    portable = [("Architecture", "x64"), ("InstallerType", "zip"), ("Scope", "user"),
                ("NestedInstallerType", "portable"),
                ("NestedInstallerFiles", [[("RelativeFilePath", program_in(archive)),
                                           ("PortableCommandAlias", COMMAND)]]),
                ("InstallerUrl", address + os.path.basename(archive)), ("InstallerSha256", sha256(archive))]
    addresses = [("PublisherUrl", forge.rsplit("/", 1)[0]), ("PackageUrl", forge),
                 ("LicenseUrl", "%s/blob/%s/LICENSE" % (forge, tag)),
                 ("ReleaseNotesUrl", "%s/releases/tag/%s" % (forge, tag))]
    sets = {
        KINDS["version"] % IDENTIFIER: ("version", common + [("DefaultLocale", "en-US")]),
        KINDS["installer"] % IDENTIFIER: ("installer", common + [
            ("InstallerLocale", INSTALLER_LOCALE), ("ReleaseDate", release_date(os.path.join(HERE, ".."))),
            ("Installers", [installer, portable])]),
    }
    for locale, description in summaries().items():
        kind = "defaultLocale" if locale == "en-US" else "locale"
        fields = common + [("PackageLocale", locale), ("Publisher", msi_property(msi, "Manufacturer")),
                           ("PackageName", msi_property(msi, "ProductName"))] + addresses + [
                           ("License", "MIT"), ("Copyright", copyright_line()), ("ShortDescription", description)]
        if kind == "defaultLocale":
            fields += [("Moniker", MONIKER), ("Tags", TAGS)]
        sets[KINDS[kind] % (IDENTIFIER, locale)] = (kind, fields)
    return version, {name: (kind, fields + [("ManifestType", kind), ("ManifestVersion", SCHEMA)])
                     for name, (kind, fields) in sets.items()}


def summaries():
    """The listing's summary in each locale of LOCALES."""
    found = {element.get("{http://www.w3.org/XML/1998/namespace}lang"): element.text
             for element in ET.parse(LISTING).getroot().iter("summary")}
    if any(not found.get(language) for language in LOCALES.values()):
        fail("%s has no summary in each of %s" % (LISTING, ", ".join(LOCALES)))
    return {locale: found[language] for locale, language in LOCALES.items()}


def quoted(value):
    return json.dumps(value, ensure_ascii=False)


def is_mapping(value):
    return isinstance(value, list) and value and all(isinstance(item, tuple) for item in value)


def yaml_lines(fields, indent):
    """FIELDS as block YAML: every text quoted, so that none is read as
    another type; a list of mappings as items whose first key starts them."""
    lines = []
    for key, value in fields:
        if is_mapping(value):
            lines.append(indent + key + ":")
            lines += yaml_lines(value, indent + "  ")
        elif isinstance(value, list):
            lines.append(indent + key + ":")
            for item in value:
                if is_mapping(item):
                    inner = yaml_lines(item, indent + "  ")
                    lines.append(indent + "- " + inner[0][len(indent) + 2:])
                    lines += inner[1:]
                else:
                    lines.append(indent + "- " + quoted(item))
        else:
            lines.append("%s%s: %s" % (indent, key, quoted(value)))
    return lines


def yaml_text(kind, fields):
    lines = ["# yaml-language-server: $schema=" + SCHEMA_URL % (kind, SCHEMA)] + yaml_lines(fields, "")
    return "\n".join(lines) + "\n"


def folder_for(root, version):
    return os.path.join(root, "manifests", IDENTIFIER[0].lower(), *IDENTIFIER.split("."), version)


def write(dist, forge, root):
    if not re.fullmatch(FORGE_PATTERN, forge):
        fail("%s is not the forge's address of the project, https://HOST/OWNER/REPO" % forge)
    version, sets = manifests(dist, forge)
    folder = folder_for(root, version)
    os.makedirs(folder, exist_ok=True)
    for name, (kind, fields) in sets.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(yaml_text(kind, fields))
    print("winget's manifests: %s" % folder)


def parse(text):
    """A manifest as data, read as write() lays it out: mappings of quoted
    texts, lists and mappings, by indentation; anything else is refused."""
    lines = [line for line in text.splitlines() if line and not line.startswith("#")]
    value, rest = parse_block(lines, 0, "")
    if rest:
        raise ValueError("a line winget.py does not write: %r" % lines[-len(rest)])
    return value


def parse_block(lines, at, indent):
    """The block at LINES[AT:] indented by INDENT: a mapping or a list; the
    lines after it."""
    if lines[at].startswith(indent + "- "):
        items = []
        while at < len(lines) and lines[at].startswith(indent + "- "):
            line = lines[at]
            if re.fullmatch(r'- ".*"', line[len(indent):]):
                items.append(json.loads(line[len(indent) + 2:]))
                at += 1
            else:
                # A mapping whose first key is on the item's line.
                item, rest = parse_block([indent + "  " + line[len(indent) + 2:]] + lines[at + 1:], 0,
                                         indent + "  ")
                items.append(item)
                at = len(lines) - len(rest)
        return items, lines[at:]
    fields = {}
    while at < len(lines) and lines[at].startswith(indent) and not lines[at].startswith(indent + " "):
        line = lines[at][len(indent):]
        if match := re.fullmatch(r'(\w+): (".*")', line):
            fields[match[1]] = json.loads(match[2])
            at += 1
        elif (match := re.fullmatch(r"(\w+):", line)) and at + 1 < len(lines):
            inner = indent if lines[at + 1].startswith(indent + "- ") else indent + "  "
            fields[match[1]], rest = parse_block(lines, at + 1, inner)
            at = len(lines) - len(rest)
        else:
            raise ValueError("a line winget.py does not write: %r" % lines[at])
    return fields, lines[at:]


def schema(kind):
    with open(os.path.join(SCHEMAS, "manifest.%s.%s.json" % (kind, SCHEMA)), encoding="utf-8") as text:
        return json.load(text)


# The schemas' words that say nothing of a value, and their definitions,
# which $ref names.
NOTES = {"$id", "$schema", "description", "title", "default", "definitions"}
TYPES = {"string": str, "object": dict, "array": list, "boolean": bool, "null": type(None)}


def schema_faults(value, rule, where, root):
    """Where VALUE breaks the JSON schema RULE (draft 7, as far as winget's
    schemas use it; any other word of a schema is refused, so that no rule
    goes unchecked)."""
    unknown = set(rule) - NOTES - set(CHECKS)
    if unknown:
        fail("the schemas use %s, which winget.py does not check" % ", ".join(sorted(unknown)))
    faults = []
    for word, check_word in CHECKS.items():
        if word in rule:
            faults += check_word(value, rule[word], rule, where, root)
    return faults


def of_type(value, kind):
    if kind == "integer":
        return isinstance(value, int) and not isinstance(value, bool)
    if kind == "number":
        return isinstance(value, (int, float)) and not isinstance(value, bool)
    return isinstance(value, TYPES[kind])


def check_ref(value, ref, rule, where, root):
    if not ref.startswith("#/definitions/"):
        fail("the schemas refer to %s, which winget.py does not follow" % ref)
    return schema_faults(value, root["definitions"][ref.split("/")[-1]], where, root)


def check_type(value, kinds, rule, where, root):
    kinds = kinds if isinstance(kinds, list) else [kinds]
    return [] if any(of_type(value, kind) for kind in kinds) else ["%s is %r, not of the type %s" % (
        where, value, " or ".join(kinds))]


def check_properties(value, properties, rule, where, root):
    if not isinstance(value, dict):
        return []
    return [fault for key, inner in value.items() if key in properties
            for fault in schema_faults(inner, properties[key], "%s.%s" % (where, key), root)]


def check_items(value, items, rule, where, root):
    if not isinstance(value, list):
        return []
    return [fault for index, inner in enumerate(value)
            for fault in schema_faults(inner, items, "%s[%d]" % (where, index), root)]


def check_format(value, form, rule, where, root):
    if not isinstance(value, str):
        return []
    if form == "date":
        return [] if re.fullmatch(r"\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])", value) else [
            "%s is %r, not a date" % (where, value)]
    if form == "long":
        return [] if re.fullmatch(r"-?\d+", value) else ["%s is %r, not a whole number" % (where, value)]
    fail("the schemas use the format %s, which winget.py does not check" % form)
    return []


CHECKS = {
    "$ref": check_ref,
    "type": check_type,
    "properties": check_properties,
    "items": check_items,
    "format": check_format,
    "required": lambda value, keys, rule, where, root: [
        "%s has no %s" % (where, key) for key in keys if isinstance(value, dict) and key not in value],
    "enum": lambda value, values, rule, where, root: [] if value in values else [
        "%s is %r, not one of winget's" % (where, value)],
    "const": lambda value, const, rule, where, root: [] if value == const else [
        "%s is %r, not %r" % (where, value, const)],
    "pattern": lambda value, pattern, rule, where, root: [] if not isinstance(value, str) or re.search(
        pattern, value) else ["%s is %r, not of winget's form" % (where, value)],
    "minLength": lambda value, least, rule, where, root: [] if not isinstance(value, str) or len(
        value) >= least else ["%s is %r, shorter than %d" % (where, value, least)],
    "maxLength": lambda value, most, rule, where, root: [] if not isinstance(value, str) or len(
        value) <= most else ["%s is %r, longer than %d" % (where, value, most)],
    "minItems": lambda value, least, rule, where, root: [] if not isinstance(value, list) or len(
        value) >= least else ["%s has fewer than %d items" % (where, least)],
    "maxItems": lambda value, most, rule, where, root: [] if not isinstance(value, list) or len(
        value) <= most else ["%s has more than %d items" % (where, most)],
    "uniqueItems": lambda value, unique, rule, where, root: [] if not unique or not isinstance(value, list) or len(
        {json.dumps(item, sort_keys=True) for item in value}) == len(value) else ["%s repeats an item" % where],
    "minimum": lambda value, least, rule, where, root: [] if not of_type(value, "number") or value >= least else [
        "%s is %r, below %r" % (where, value, least)],
    "maximum": lambda value, most, rule, where, root: [] if not of_type(value, "number") or value <= most else [
        "%s is %r, above %r" % (where, value, most)],
    "not": lambda value, inner, rule, where, root: [] if schema_faults(value, inner, where, root) else [
        "%s is %r, which winget's schema rules out" % (where, value)],
    "oneOf": lambda value, options, rule, where, root: [] if sum(
        not schema_faults(value, option, where, root) for option in options) == 1 else [
        "%s is %r, not of exactly one of winget's forms" % (where, value)],
}


def check(root, dist):
    msi, archive = the_msi(dist), the_zip(dist)
    version = version_of(msi)
    folder = folder_for(root, version)
    faults, kinds = [], {}
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8") as manifest:
            try:
                fields = parse(manifest.read())
            except ValueError as error:
                faults.append("%s: %s" % (name, error))
                continue
        kind = fields.get("ManifestType")
        if kind not in KINDS:
            faults.append("%s: ManifestType is %r" % (name, kind))
            continue
        kinds.setdefault(kind, []).append(fields)
        rules = schema(kind)
        faults += ["%s: %s" % (name, fault) for fault in schema_faults(fields, rules, "the manifest", rules)]
        if fields.get("PackageVersion") != version or fields.get("PackageIdentifier") != IDENTIFIER:
            faults.append("%s: not %s %s" % (name, IDENTIFIER, version))
        # What winget matches an installed game by: the installer's own.
        for key, msi_name in (("Publisher", "Manufacturer"), ("PackageName", "ProductName")):
            if key in fields and fields[key] != msi_property(msi, msi_name):
                faults.append("%s: %s is not %s's %s" % (name, key, os.path.basename(msi), msi_name))
        if fields.get("PackageVersion") != msi_property(msi, "ProductVersion"):
            faults.append("%s: PackageVersion is not %s's ProductVersion" % (name, os.path.basename(msi)))
        if "Copyright" in fields and fields["Copyright"] != copyright_line():
            faults.append("%s: Copyright is not LICENSE's %r" % (name, copyright_line()))
        expected = KINDS[kind] % ((IDENTIFIER,) if kind in ("version", "installer") else (
            IDENTIFIER, fields.get("PackageLocale")))
        if name != expected:
            faults.append("%s: a %s manifest is named %s" % (name, kind, expected))
    for kind in ("version", "installer", "defaultLocale"):
        if len(kinds.get(kind, [])) != 1:
            faults.append("%s holds %d %s manifests, not one" % (folder, len(kinds.get(kind, [])), kind))
    for fields in kinds.get("installer", []):
        faults += installer_faults(fields, msi, archive)
    faults += address_faults(kinds, version, [msi, archive])
    default = [fields.get("DefaultLocale") for fields in kinds.get("version", [])]
    if default != [fields.get("PackageLocale") for fields in kinds.get("defaultLocale", [])]:
        faults.append("the version manifest's DefaultLocale is not the default locale manifest's")
    for fault in faults:
        print("FAIL: " + fault)
    if faults:
        return 1
    print("winget's manifests in %s follow winget's %s schemas and name %s and %s" % (
        folder, SCHEMA, os.path.basename(msi), os.path.basename(archive)))
    return 0


def installer_faults(fields, msi, archive):
    """The installer manifest against the .msi and the .zip themselves: one
    entry for each, with what winget finds them by."""
    name, faults = KINDS["installer"] % IDENTIFIER, []
    for key in ("InstallerType", "Scope", "ProductCode", "AppsAndFeaturesEntries", "UnsupportedArguments"):
        if key in fields:
            faults.append("%s: %s stands at the manifest's root, which every installer inherits" % (name, key))
    if fields.get("ReleaseDate") != release_date(os.path.join(HERE, "..")):
        faults.append("%s: ReleaseDate is not the release's day" % name)
    if fields.get("InstallerLocale") != INSTALLER_LOCALE:
        faults.append("%s: InstallerLocale is not %s, the installer's language" % (name, INSTALLER_LOCALE))
    installers = {installer.get("InstallerType"): installer for installer in fields.get("Installers", [])}
    if sorted(installers) != sorted([installer_type(msi), "zip"]) or len(fields.get("Installers", [])) != 2:
        return faults + ["%s: the installers are not one for %s and one for %s" % (
            name, os.path.basename(msi), os.path.basename(archive))]
    entry, portable = installers[installer_type(msi)], installers["zip"]
    for installer, package in ((entry, msi), (portable, archive)):
        if installer.get("InstallerSha256", "").upper() != sha256(package):
            faults.append("%s: InstallerSha256 is not the SHA-256 of %s" % (name, os.path.basename(package)))
        if not installer.get("InstallerUrl", "").endswith("/" + os.path.basename(package)):
            faults.append("%s: InstallerUrl is not an address of %s" % (name, os.path.basename(package)))
    code = product_code(msi)
    if entry.get("ProductCode") != code or entry.get("Scope") != "machine":
        faults.append("%s: the .msi's entry does not carry %s's ProductCode and machine scope" % (
            name, os.path.basename(msi)))
    if entry.get("AppsAndFeaturesEntries") != [{"ProductCode": code, "UpgradeCode": upgrade_code(msi)}]:
        faults.append("%s: AppsAndFeaturesEntries does not carry %s's ProductCode and UpgradeCode" % (
            name, os.path.basename(msi)))
    if entry.get("UnsupportedArguments") != ["location"]:
        faults.append("%s: the .msi's entry does not refuse --location" % name)
    if portable.get("Scope") != "user":
        faults.append("%s: the .zip's entry is not for the user alone" % name)
    if portable.get("NestedInstallerType") != "portable" or portable.get("NestedInstallerFiles") != [
            {"RelativeFilePath": program_in(archive), "PortableCommandAlias": COMMAND}]:
        faults.append("%s: the .zip's entry is not the portable %s as the command %s" % (
            name, program_in(archive), COMMAND))
    return faults


def address_faults(kinds, version, packages):
    """The addresses a reviewer reads the publisher from: the forge's, whose
    release holds both installers."""
    urls = [installer.get("InstallerUrl", "") for fields in kinds.get("installer", [])
            for installer in fields.get("Installers", [])]
    pattern = r"(%s)/releases/download/v%s/(%s)" % (FORGE_PATTERN, re.escape(version), "|".join(
        re.escape(os.path.basename(package)) for package in packages))
    forges = {match.group(1) for match in (re.fullmatch(pattern, url) for url in urls) if match}
    if len(urls) != len(packages) or len(forges) != 1 or not all(re.fullmatch(pattern, url) for url in urls):
        return ["the installers' addresses are not one forge's release v%s of the project" % version]
    forge, tag = forges.pop(), "v" + version
    wanted = {"PublisherUrl": forge.rsplit("/", 1)[0], "PackageUrl": forge,
              "LicenseUrl": "%s/blob/%s/LICENSE" % (forge, tag),
              "ReleaseNotesUrl": "%s/releases/tag/%s" % (forge, tag)}
    return ["the default locale's %s is not %s" % (key, url) for fields in kinds.get("defaultLocale", [])
            for key, url in wanted.items() if fields.get(key) != url]


def main():
    args = sys.argv[1:]
    if args[:1] == ["write"] and len(args) in (3, 4):
        write(args[1], args[2], args[3] if len(args) == 4 else os.path.join(args[1], "winget"))
        return 0
    if args[:1] == ["check"] and len(args) == 3:
        return check(args[1], args[2])
    sys.exit(USAGE)


if __name__ == "__main__":
    sys.exit(main())
