#!/usr/bin/python3
"""winget's manifests for a release's Windows files, as winget's community
repository takes them (version, installer, default locale and Albanian
locale, in manifests/g/GjejeDevelopers/Gjeje/VERSION/): the .msi per
machine, and the .zip as a portable program, the command gjeje.
    winget.py write DIST FORGE [FOLDER]   DIST's manifests for the release
        vVERSION of the project at FORGE (https://HOST/OWNER/REPO), into
        FOLDER (DIST/winget)
    winget.py check FOLDER DIST   FOLDER's manifests against winget's JSON
        schemas, and field by field against those that write makes of DIST
        for the forge that their installers' addresses name
Debian's python3-yaml writes and reads them, and python3-jsonschema holds
them to the schemas: this runs on Debian's own Python.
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

import jsonschema
import yaml

SCHEMA = "1.12.0"
IDENTIFIER = "GjejeDevelopers.Gjeje"
SCHEMA_URL = "https://aka.ms/winget-manifest.%s.%s.schema.json"
HERE = os.path.dirname(os.path.abspath(__file__))
# winget's JSON schemas, as winget-cli publishes them (SOURCE, LICENSE).
SCHEMAS = os.path.join(HERE, "winget-schemas-" + SCHEMA)
# Each locale's short description: the listing's summary in its language.
LISTING = os.path.join(HERE, "..", "desktop", "gjeje.metainfo.xml.in")
LOCALES = {"en-US": None, "sq-AL": "sq"}
LICENSE = os.path.join(HERE, "..", "LICENSE")
# The installer's language is Albanian (its ProductLanguage, 1052).
INSTALLER_LOCALE = "sq-AL"
# What a player types to play once the .zip is installed; the .msi puts
# the game in the Start menu, and on no PATH.
COMMAND = "gjeje"
MONIKER = "gjeje"
TAGS = ["game", "guessing-game", "number", "console", "albanian"]
INSTALL_LOCATION = r"%ProgramFiles%\gjeje"  # the .msi's INSTALLDIR
FORGE_PATTERN = r"https://[^/]+/[^/]+/[^/]+"
KINDS = {"version": "%s.yaml", "installer": "%s.installer.yaml", "defaultLocale": "%s.locale.%s.yaml",
         "locale": "%s.locale.%s.yaml"}


def fail(message):
    sys.exit("winget.py: " + message)


def installers_in(dist):
    """DIST's .msi and .zip, one each."""
    found = [glob.glob(os.path.join(dist, "gjeje-*-windows-x86_64." + kind)) for kind in ("msi", "zip")]
    if [len(each) for each in found] != [1, 1]:
        fail("%s holds %s, not one .msi and one .zip" % (dist, [os.path.basename(f) for each in found for f in each]))
    return found[0][0], found[1][0]


# Each program run or whole file read is read once a run.
@functools.cache
def msiinfo(*args):
    done = subprocess.run(["msiinfo", *args], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        fail("msiinfo cannot read %s: %s" % (args[1], done.stderr.strip()))
    return done.stdout


@functools.cache
def msi_properties(msi):
    """The .msi's Property table, after msiinfo's three lines of its columns."""
    rows = msiinfo("export", msi, "Property").splitlines()[3:]
    return dict(row.rstrip("\r").split("\t", 1) for row in rows if "\t" in row)


def msi_property(msi, name, form=r".+"):
    value = msi_properties(msi).get(name, "")
    if not re.fullmatch(form, value):
        fail("%s has no %s of the form %s in its Property table" % (msi, name, form))
    return value


def guid(msi, name):
    return msi_property(msi, name, r"\{[0-9A-F-]{36}\}")


@functools.cache
def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest().upper()


def version_of(msi):
    """The .msi's ProductVersion, which its file's name carries too."""
    version = msi_property(msi, "ProductVersion")
    if os.path.basename(msi) != "gjeje-%s-windows-x86_64.msi" % version:
        fail("%s is not named for its ProductVersion %s" % (msi, version))
    return version


def installer_type(msi):
    """wix or msi, as winget-create tells them apart: wix for a .msi that
    names WiX anywhere winget-create looks (a table's name, a property's
    name or value, the creating application), msi for any other. wixl's
    .msi names WIX_UPGRADE_DETECTED among its SecureCustomProperties."""
    marks = msiinfo("tables", msi).splitlines() + [text for pair in msi_properties(msi).items() for text in pair]
    application = re.findall(r"^Application: (.*)$", msiinfo("suminfo", msi), re.MULTILINE)
    if any("wix" in mark.lower() for mark in marks + application) or any(
            "windows installer xml" in made.lower() for made in application):
        return "wix"
    return "msi"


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
def release_date():
    """The release's day (YYYY-MM-DD), from its one reader."""
    said = subprocess.run(["cmake", "-P", os.path.join(HERE, "..", "cmake", "Version.cmake")], capture_output=True,
                          text=True, check=False)
    if said.returncode != 0:
        fail("cmake/Version.cmake: %s" % said.stderr.strip())
    return said.stdout.split()[2]


def in_each_locale(tag, first_only=False):
    """The listing's TAG (its first of each language, with FIRST_ONLY) in
    each locale of LOCALES, its white space made single spaces."""
    found = {}
    for element in ET.parse(LISTING).getroot().iter(tag):
        language = element.get("{http://www.w3.org/XML/1998/namespace}lang")
        if not (first_only and language in found):
            found[language] = " ".join("".join(element.itertext()).split())
    if any(not found.get(language) for language in LOCALES.values()):
        fail("%s has no %s in each of %s" % (LISTING, tag, ", ".join(LOCALES)))
    return {locale: found[language] for locale, language in LOCALES.items()}


def summaries():
    """The listing's summary in each locale of LOCALES."""
    return in_each_locale("summary")


def descriptions():
    """The listing's first paragraph in each locale of LOCALES: what the game
    is, and that its texts are Albanian."""
    return in_each_locale("p", first_only=True)


def author():
    """LICENSE's holder: its notice without the word and the year."""
    return re.sub(r"^Copyright (\(c\) )?[\d, -]+", "", copyright_line())


def entries(msi, archive):
    """The installer manifest's two entries. The .msi's comes first and no
    entry has a scope of the user's: winget, which prefers the user's scope
    by default, then ranks neither above the other and takes the first."""
    code = guid(msi, "ProductCode")
    # `winget install --location` is refused for the .msi: installed to
    # another folder (INSTALLDIR), it is not removed from there (MAINTAINING.md).
    return [{"Architecture": "x64", "InstallerType": installer_type(msi), "Scope": "machine",
             "InstallerUrl": os.path.basename(msi), "InstallerSha256": sha256(msi),
             "InstallModes": ["interactive", "silent", "silentWithProgress"], "UnsupportedArguments": ["location"],
             "UpgradeBehavior": "install", "ProductCode": code,
             "AppsAndFeaturesEntries": [{"ProductCode": code, "UpgradeCode": guid(msi, "UpgradeCode")}],
             "InstallationMetadata": {"DefaultInstallLocation": INSTALL_LOCATION}},
            # The .zip, a portable program without an administrator: a command.
            {"Architecture": "x64", "InstallerType": "zip", "NestedInstallerType": "portable",
             "NestedInstallerFiles": [{"RelativeFilePath": program_in(archive), "PortableCommandAlias": COMMAND}],
             "Commands": [COMMAND], "InstallerUrl": os.path.basename(archive), "InstallerSha256": sha256(archive)}]


def manifests(dist, forge):
    """The version, and each manifest's file name, type and fields."""
    msi, archive = installers_in(dist)
    version = version_of(msi)
    tag = "v" + version
    common = {"PackageIdentifier": IDENTIFIER, "PackageVersion": version}
    installers = entries(msi, archive)
    for installer in installers:
        installer["InstallerUrl"] = "%s/releases/download/%s/%s" % (forge, tag, installer["InstallerUrl"])
    sets = {KINDS["version"] % IDENTIFIER: ("version", {**common, "DefaultLocale": "en-US"}),
            KINDS["installer"] % IDENTIFIER: ("installer", {**common, "InstallerLocale": INSTALLER_LOCALE,
                                                            "ReleaseDate": release_date(), "Installers": installers})}
    long = descriptions()
    for locale, description in summaries().items():
        kind = "defaultLocale" if locale == "en-US" else "locale"
        fields = {**common, "PackageLocale": locale, "Publisher": msi_property(msi, "Manufacturer"),
                  "Author": author(), "PackageName": msi_property(msi, "ProductName"), **addresses(forge, tag),
                  "License": "MIT", "Copyright": copyright_line(), "ShortDescription": description,
                  "Description": long[locale]}
        if kind == "defaultLocale":
            fields.update(Moniker=MONIKER, Tags=TAGS)
        sets[KINDS[kind] % (IDENTIFIER, locale)] = (kind, fields)
    return version, {name: (kind, {**fields, "ManifestType": kind, "ManifestVersion": SCHEMA})
                     for name, (kind, fields) in sets.items()}


def addresses(forge, tag):
    return {"PublisherUrl": forge.rsplit("/", 1)[0], "PublisherSupportUrl": forge + "/issues", "PackageUrl": forge,
            "LicenseUrl": "%s/blob/%s/LICENSE" % (forge, tag), "ReleaseNotesUrl": "%s/releases/tag/%s" % (forge, tag)}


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
            out.write("# yaml-language-server: $schema=%s\n" % (SCHEMA_URL % (kind, SCHEMA)))
            yaml.safe_dump(fields, out, sort_keys=False, allow_unicode=True, width=1000)
    print("winget's manifests: %s" % folder)


def schema_faults(name, fields, kind):
    with open(os.path.join(SCHEMAS, "manifest.%s.%s.json" % (kind, SCHEMA)), encoding="utf-8") as text:
        validator = jsonschema.Draft7Validator(json.load(text),
                                               format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)
    return ["%s: %s: %s" % (name, "".join("[%d]" % part if isinstance(part, int) else "." + part
                                          for part in error.absolute_path) or "the manifest", error.message)
            for error in sorted(validator.iter_errors(fields), key=lambda error: list(map(str, error.absolute_path)))]


# Why a field must be what the release gives, by its name.
REASONS = {"Publisher": "the .msi's Manufacturer", "PackageName": "the .msi's ProductName",
           "PackageVersion": "the .msi's ProductVersion", "ProductCode": "the .msi's", "UpgradeCode": "the .msi's",
           "InstallerSha256": "its file's SHA-256", "InstallerType": "as winget-create finds it",
           "PackageUrl": "the forge's", "PublisherUrl": "the forge's owner's",
           "PublisherSupportUrl": "the forge's issues", "Author": "LICENSE's holder",
           "Description": "the listing's first paragraph",
           "Copyright": "LICENSE's", "ReleaseDate": "the release's day", "InstallerLocale": "the installer's language",
           "RelativeFilePath": "the game's path in the .zip"}


def differences(where, wanted, found):
    """Where FOUND is not WANTED, field by field, WHERE the path to them."""
    if isinstance(wanted, dict) and isinstance(found, dict):
        faults = []
        for key in [*wanted, *(key for key in found if key not in wanted)]:
            if key not in found:
                faults.append("%s has no %s" % (where or "the manifest", key))
            elif key not in wanted:
                faults.append("%s has %s, which the release does not give there" % (where or "the manifest", key))
            else:
                faults += differences(where + "." * bool(where) + key, wanted[key], found[key])
        return faults
    if isinstance(wanted, list) and isinstance(found, list) and len(wanted) == len(found) and all(
            isinstance(item, dict) for item in wanted):
        return [fault for at, (one_wanted, one_found) in enumerate(zip(wanted, found))
                for fault in differences("%s[%d]" % (where, at), one_wanted, one_found)]
    reason = REASONS.get(re.sub(r".*\.", "", where))
    return [] if wanted == found else ["%s is %r, not %r%s" % (where, found, wanted, reason and " (%s)" % reason or "")]


def check(root, dist):
    msi, archive = installers_in(dist)
    version = version_of(msi)
    folder = folder_for(root, version)
    faults, found = [], {}
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), encoding="utf-8") as manifest:
            try:
                fields = yaml.safe_load(manifest)
            except yaml.YAMLError as error:
                faults.append("%s: not YAML: %s" % (name, " ".join(str(error).split())))
                continue
        kind = fields.get("ManifestType") if isinstance(fields, dict) else None
        if kind not in KINDS:
            faults.append("%s: ManifestType is %r" % (name, kind))
            continue
        found[name] = fields
        faults += schema_faults(name, fields, kind)
    # The forge that the installers' addresses name, whose manifests they must be.
    urls = [str(entry.get("InstallerUrl")) for entry in found.get(KINDS["installer"] % IDENTIFIER, {}).get(
        "Installers", []) if isinstance(entry, dict)]
    forges = {re.sub(r"/releases/download/v%s/[^/]+$" % re.escape(version), "", url) for url in urls}
    if not urls or len(forges) != 1 or not re.fullmatch(FORGE_PATTERN, forges.copy().pop()):
        faults.append("the installers' addresses are not one forge's release v%s of the project" % version)
    else:
        wanted = manifests(dist, forges.pop())[1]
        for name in sorted(set(wanted) | set(found)):
            if name not in found:
                faults.append("%s holds no %s" % (folder, name))
            elif name not in wanted:
                faults.append("%s: none of the release's manifests is named so" % name)
            else:
                faults += ["%s: %s" % (name, fault) for fault in differences("", wanted[name][1], found[name])]
    print("\n".join("FAIL: " + fault for fault in faults) if faults else "winget's manifests in %s follow winget's %s "
          "schemas and name %s and %s" % (folder, SCHEMA, os.path.basename(msi), os.path.basename(archive)))
    return 1 if faults else 0


def main():
    args = sys.argv[1:]
    if args[:1] == ["write"] and len(args) in (3, 4):
        return write(args[1], args[2], args[3] if len(args) == 4 else os.path.join(args[1], "winget"))
    if args[:1] == ["check"] and len(args) == 3:
        return check(args[1], args[2])
    return "usage: winget.py write DIST FORGE [FOLDER] | check FOLDER DIST"


if __name__ == "__main__":
    sys.exit(main())
