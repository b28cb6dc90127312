#!/usr/bin/env python3
"""winget's manifests for a release's Windows installer: the multi-file set
that winget's community repository takes (a version, an installer and a
default locale manifest, and the Albanian locale), in the layout of that
repository, manifests/g/GjejeDevelopers/Gjeje/VERSION/.

    winget.py write DIST FORGE [FOLDER]
        the manifests for DIST's .msi, as the release vVERSION of the
        project at FORGE (its forge's address, https://HOST/OWNER/REPO)
        holds it, into FOLDER (DIST/winget)
    winget.py check FOLDER DIST
        the manifests in FOLDER against winget's published rules for the
        fields they hold (required fields, formats), and against DIST's .msi:
        its address, its SHA-256, its ProductCode and UpgradeCode, and its
        Manufacturer, ProductName and ProductVersion, which winget matches
        an installed game by

The .msi's ProductCode, UpgradeCode, Manufacturer (the Publisher),
ProductName (the PackageName) and ProductVersion are read from the .msi
itself (msiinfo, msitools). The package's, publisher's, licence's and
release notes' addresses are the forge's, so that a reviewer sees that the
installer's address is the publisher's. The InstallerType is wix for a
.msi that bears WiX's marks and msi for another (wixl leaves none).
The manifests are written as plain YAML, every value quoted, so that no
value is read as another type.
"""
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

SCHEMA = "1.12.0"
IDENTIFIER = "GjejeDevelopers.Gjeje"
SCHEMA_URL = "https://aka.ms/winget-manifest.%s.%s.schema.json"
# Each locale's short description is the software-centre listing's summary
# in its language.
LISTING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop", "gjeje.metainfo.xml.in")
LOCALES = {"en-US": None, "sq-AL": "sq"}

# winget's rules for the fields these manifests hold, from its published
# JSON schemas: the patterns and bounds of each field, and which a manifest
# of each type requires.
IDENTIFIER_PATTERN = r'[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}'
LOCALE_PATTERN = r"([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*"
PART = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
RULES = {
    "PackageIdentifier": (IDENTIFIER_PATTERN, 1, 128),
    "PackageVersion": (r'[^\\/:*?"<>|\x01-\x1f]+', 1, 128),
    "DefaultLocale": (LOCALE_PATTERN, 1, 20),
    "PackageLocale": (LOCALE_PATTERN, 1, 20),
    "ManifestVersion": (PART + r"(\." + PART + "){2}", 1, 20),
    "Publisher": (None, 2, 256),
    "PackageName": (None, 2, 256),
    "License": (None, 3, 512),
    "ShortDescription": (None, 3, 256),
    "Copyright": (None, 3, 512),
    "PackageUrl": (r"[Hh][Tt][Tt][Pp][Ss]?://.+", 1, 2048),
    "PublisherUrl": (r"[Hh][Tt][Tt][Pp][Ss]?://.+", 1, 2048),
    "LicenseUrl": (r"[Hh][Tt][Tt][Pp][Ss]?://.+", 1, 2048),
    "ReleaseNotesUrl": (r"[Hh][Tt][Tt][Pp][Ss]?://.+", 1, 2048),
    "UpgradeCode": (None, 1, 255),
    "InstallerUrl": (r"[Hh][Tt][Tt][Pp][Ss]?://.+", 1, 2048),
    "InstallerSha256": (r"[A-Fa-f0-9]{64}", 64, 64),
    "ProductCode": (None, 1, 255),
    "MinimumOSVersion": (PART + r"(\." + PART + "){0,3}", 1, 20),
}
ENUMS = {
    "InstallerType": {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable",
                      "font"},
    "Scope": {"user", "machine"},
    "UpgradeBehavior": {"install", "uninstallPrevious", "deny"},
    "Architecture": {"x86", "x64", "arm", "arm64", "neutral"},
    "InstallModes": {"interactive", "silent", "silentWithProgress"},
    "Platform": {"Windows.Desktop", "Windows.Universal"},
}
REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                      "ShortDescription", "ManifestType", "ManifestVersion"],
    "locale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "ManifestType", "ManifestVersion"],
}
INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]
USAGE = "usage: winget.py write DIST FORGE [FOLDER] | check FOLDER DIST"
FORGE_PATTERN = r"https://[^/]+/[^/]+/[^/]+"


def fail(message):
    sys.exit("winget.py: " + message)


def the_msi(dist):
    found = glob.glob(os.path.join(dist, "gjeje-*-windows-x86_64.msi"))
    if len(found) != 1:
        fail("%s holds %d Windows installers, not one" % (dist, len(found)))
    return found[0]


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


def manifests(dist, forge):
    """Each manifest's file name and fields, in order."""
    msi = the_msi(dist)
    version = version_of(msi)
    tag = "v" + version
    common = [("PackageIdentifier", IDENTIFIER), ("PackageVersion", version)]
    address = "%s/releases/download/%s/" % (forge, tag)
    installer = [("Architecture", "x64"), ("InstallerUrl", address + os.path.basename(msi)),
                 ("InstallerSha256", sha256(msi)), ("ProductCode", product_code(msi))]
    addresses = [("PublisherUrl", forge.rsplit("/", 1)[0]), ("PackageUrl", forge),
                 ("LicenseUrl", "%s/blob/%s/LICENSE" % (forge, tag)),
                 ("ReleaseNotesUrl", "%s/releases/tag/%s" % (forge, tag))]
    sets = {
        IDENTIFIER + ".yaml": common + [("DefaultLocale", "en-US"), ("ManifestType", "version")],
        IDENTIFIER + ".installer.yaml": common + [
            ("InstallerType", installer_type(msi)), ("Scope", "machine"), ("InstallModes", ["interactive", "silent",
                                                                               "silentWithProgress"]),
            ("UpgradeBehavior", "install"), ("Platform", ["Windows.Desktop"]), ("MinimumOSVersion", "10.0.0.0"),
            ("AppsAndFeaturesEntries", [[("UpgradeCode", upgrade_code(msi))]]),
            ("Installers", [installer]), ("ManifestType", "installer")],
    }
    for locale, description in summaries().items():
        kind = "defaultLocale" if locale == "en-US" else "locale"
        fields = common + [("PackageLocale", locale), ("Publisher", msi_property(msi, "Manufacturer")),
                           ("PackageName", msi_property(msi, "ProductName"))] + addresses + [
                           ("License", "MIT"), ("Copyright", "Copyright (c) the gjeje developers"),
                           ("ShortDescription", description), ("ManifestType", kind)]
        sets["%s.locale.%s.yaml" % (IDENTIFIER, locale)] = fields
    for name, fields in sets.items():
        kind = dict(fields)["ManifestType"]
        fields.append(("ManifestVersion", SCHEMA))
        sets[name] = (kind, fields)
    return version, sets


def summaries():
    """The listing's summary in each locale of LOCALES."""
    found = {element.get("{http://www.w3.org/XML/1998/namespace}lang"): element.text
             for element in ET.parse(LISTING).getroot().iter("summary")}
    if any(not found.get(language) for language in LOCALES.values()):
        fail("%s has no summary in each of %s" % (LISTING, ", ".join(LOCALES)))
    return {locale: found[language] for locale, language in LOCALES.items()}


def quoted(value):
    return json.dumps(value, ensure_ascii=False)


def yaml_text(kind, fields):
    lines = ["# yaml-language-server: $schema=" + SCHEMA_URL % (kind, SCHEMA)]
    for key, value in fields:
        if isinstance(value, list) and value and isinstance(value[0], list):
            lines.append(key + ":")
            for item in value:
                for index, (inner, inner_value) in enumerate(item):
                    lines.append(("- " if index == 0 else "  ") + "%s: %s" % (inner, quoted(inner_value)))
        elif isinstance(value, list):
            lines.append(key + ":")
            lines += ["- " + quoted(item) for item in value]
        else:
            lines.append("%s: %s" % (key, quoted(value)))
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
    """The manifests as write() lays them out: key: "value", lists of
    quoted values, and lists of mappings; anything else is refused."""
    fields, key, current = {}, None, None
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        if match := re.fullmatch(r'(\w+): (".*")', line):
            fields[match[1]] = json.loads(match[2])
        elif match := re.fullmatch(r"(\w+):", line):
            key = match[1]
            fields[key] = []
        elif key and (match := re.fullmatch(r'- (".*")', line)):
            fields[key].append(json.loads(match[1]))
        elif key and (match := re.fullmatch(r'(- |  )(\w+): (".*")', line)):
            if match[1] == "- ":
                current = {}
                fields[key].append(current)
            current[match[2]] = json.loads(match[3])
        else:
            raise ValueError("a line winget.py does not write: %r" % line)
    return fields


def field_faults(name, key, value):
    if key in ENUMS:
        values = value if isinstance(value, list) else [value]
        return ["%s: %s is %r, not one of winget's" % (name, key, item) for item in values if item not in ENUMS[key]]
    if key not in RULES:
        return []
    pattern, shortest, longest = RULES[key]
    if not isinstance(value, str) or not shortest <= len(value) <= longest:
        return ["%s: %s is %r, not a string of %d to %d characters" % (name, key, value, shortest, longest)]
    if pattern and not re.fullmatch(pattern, value):
        return ["%s: %s is %r, not of winget's form" % (name, key, value)]
    return []


def check(root, dist):
    msi = the_msi(dist)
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
        if kind not in REQUIRED:
            faults.append("%s: ManifestType is %r" % (name, kind))
            continue
        kinds.setdefault(kind, []).append(fields)
        faults += ["%s: no %s" % (name, key) for key in REQUIRED[kind] if key not in fields]
        for key, value in fields.items():
            faults += field_faults(name, key, value)
        for installer in fields.get("Installers", []):
            faults += ["%s: an installer has no %s" % (name, key) for key in INSTALLER_REQUIRED if key not in installer]
            for key, value in installer.items():
                faults += field_faults(name, key, value)
            if installer.get("InstallerSha256", "").upper() != sha256(msi):
                faults.append("%s: InstallerSha256 is not the SHA-256 of %s" % (name, os.path.basename(msi)))
            if installer.get("ProductCode") != product_code(msi):
                faults.append("%s: ProductCode is not %s's" % (name, os.path.basename(msi)))
        if kind == "installer":
            entries = fields.get("AppsAndFeaturesEntries", [])
            if [entry.get("UpgradeCode") for entry in entries] != [upgrade_code(msi)]:
                faults.append("%s: AppsAndFeaturesEntries does not carry %s's UpgradeCode"
                              % (name, os.path.basename(msi)))
            for entry in entries:
                for key, value in entry.items():
                    faults += field_faults(name, key, value)
            if fields.get("InstallerType") != installer_type(msi):
                faults.append("%s: InstallerType is not %s, which %s is" % (name, installer_type(msi),
                                                                            os.path.basename(msi)))
            if not installer.get("InstallerUrl", "").endswith("/" + os.path.basename(msi)):
                faults.append("%s: InstallerUrl is not an address of %s" % (name, os.path.basename(msi)))
        if fields.get("PackageVersion") != version or fields.get("PackageIdentifier") != IDENTIFIER:
            faults.append("%s: not %s %s" % (name, IDENTIFIER, version))
        # What winget matches an installed game by: the installer's own.
        for key, msi_name in (("Publisher", "Manufacturer"), ("PackageName", "ProductName")):
            if key in fields and fields[key] != msi_property(msi, msi_name):
                faults.append("%s: %s is not %s's %s" % (name, key, os.path.basename(msi), msi_name))
        if fields.get("PackageVersion") != msi_property(msi, "ProductVersion"):
            faults.append("%s: PackageVersion is not %s's ProductVersion" % (name, os.path.basename(msi)))
        expected = {"version": IDENTIFIER + ".yaml", "installer": IDENTIFIER + ".installer.yaml"}.get(
            kind, "%s.locale.%s.yaml" % (IDENTIFIER, fields.get("PackageLocale")))
        if name != expected:
            faults.append("%s: a %s manifest is named %s" % (name, kind, expected))
    for kind in ("version", "installer", "defaultLocale"):
        if len(kinds.get(kind, [])) != 1:
            faults.append("%s holds %d %s manifests, not one" % (folder, len(kinds.get(kind, [])), kind))
    # The addresses a reviewer reads the publisher from: the forge's, whose
    # release holds the installer.
    urls = [installer.get("InstallerUrl", "") for fields in kinds.get("installer", [])
            for installer in fields.get("Installers", [])]
    forge = re.fullmatch(r"(%s)/releases/download/v%s/[^/]+" % (FORGE_PATTERN, re.escape(version)), urls[0]) \
        if len(urls) == 1 else None
    if not forge:
        faults.append("the installer's address is not a forge's release v%s of the project" % version)
    else:
        forge, tag = forge.group(1), "v" + version
        wanted = {"PublisherUrl": forge.rsplit("/", 1)[0], "PackageUrl": forge,
                  "LicenseUrl": "%s/blob/%s/LICENSE" % (forge, tag),
                  "ReleaseNotesUrl": "%s/releases/tag/%s" % (forge, tag)}
        for fields in kinds.get("defaultLocale", []):
            faults += ["the default locale's %s is not %s" % (key, url) for key, url in wanted.items()
                       if fields.get(key) != url]
    default = [fields.get("DefaultLocale") for fields in kinds.get("version", [])]
    if default != [fields.get("PackageLocale") for fields in kinds.get("defaultLocale", [])]:
        faults.append("the version manifest's DefaultLocale is not the default locale manifest's")
    for fault in faults:
        print("FAIL: " + fault)
    if faults:
        return 1
    print("winget's manifests in %s follow winget's rules and name %s" % (folder, os.path.basename(msi)))
    return 0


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
