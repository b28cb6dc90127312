#!/usr/bin/python3
"""release/winget.py on a stand-in release: an installer of a few bytes, a
.zip with the game's folder, and a stand-in for msiinfo that gives the
installer's tables and Property table as wixl makes them. The manifests it
writes pass its check, which holds them to winget's 1.12.0 schemas and to
both installers; and each kind of fault, made in a copy, is named by that
check. Debian's python3-yaml reads them, on Debian's own Python.
    /usr/bin/python3 tests/release/winget_test.py
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import yaml

# The release's tests' own helper, beside this folder.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from faults import check, failures  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINGET = os.path.join(ROOT, "release", "winget.py")
CODE = "{0C2B7A1E-5D3F-4E6A-9B8C-1F2E3D4C5B6A}"
UPGRADE = "{6A0C4C2E-2F51-4B53-9D1E-8C7A3F2B9E41}"
# A forge of an owner whose name has capitals, kept as given.
FORGE = "https://github.com/Ana-Kola/gjeje"
INSTALLER = "GjejeDevelopers.Gjeje.installer.yaml"
DEFAULT = "GjejeDevelopers.Gjeje.locale.en-US.yaml"


def manifests_in(root):
    """Where write puts release 1.2.3's manifests, under ROOT."""
    return os.path.join(root, "manifests", "g", "GjejeDevelopers", "Gjeje", "1.2.3")


def winget(env, *args):
    done = subprocess.run([sys.executable, WINGET, *args], capture_output=True, text=True, env=env)
    return done.returncode, done.stdout + done.stderr


def main():
    work = tempfile.mkdtemp(prefix="gjeje-winget-")
    try:
        dist = os.path.join(work, "dist")
        tools = os.path.join(work, "bin")
        os.makedirs(dist)
        os.makedirs(tools)
        msi = os.path.join(dist, "gjeje-1.2.3-windows-x86_64.msi")
        with open(msi, "wb") as out:
            out.write(b"an installer")
        archive = os.path.join(dist, "gjeje-1.2.3-windows-x86_64.zip")
        with zipfile.ZipFile(archive, "w") as packed:
            for name in ("LICENSE.txt", "README.txt", "gjeje.exe"):
                packed.writestr("gjeje-1.2.3-windows-x86_64/" + name, name)
        # msiinfo export MSI Property, as msitools prints a table: its
        # columns, their types, its name, then one row a line, wixl's
        # SecureCustomProperties among them unless $GJEJE_SECURE stands in;
        # msiinfo tables MSI, $GJEJE_TABLES beside two of wixl's; and msiinfo
        # suminfo MSI, whose creating application is $GJEJE_MADE_BY.
        with open(os.path.join(tools, "msiinfo"), "w", encoding="utf-8") as out:
            out.write('#!/bin/sh\n'
                      '[ "$1" = suminfo ] && printf "Title: Installation Database\\nApplication: %s\\n" '
                      '"${GJEJE_MADE_BY:-msitools 0.101}" && exit 0\n'
                      '[ "$1" = tables ] && printf "Property\\nFile\\n%s" "${GJEJE_TABLES:-}" && exit 0\n'
                      '[ "$1 $3" = "export Property" ] || exit 2\n'
                      'printf "Property\\tValue\\ns72\\tl0\\nProperty\\tProperty\\nProductName\\tgjeje\\n'
                      'ProductCode\\t%s\\nManufacturer\\tthe gjeje developers\\nProductVersion\\t1.2.3\\n'
                      'UpgradeCode\\t%s\\nSecureCustomProperties\\t%s\\n" "$GJEJE_PRODUCT_CODE" "UPGRADE" '
                      '"${GJEJE_SECURE:-WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED}"\n'.replace("UPGRADE", UPGRADE))
        os.chmod(os.path.join(tools, "msiinfo"), 0o755)
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], GJEJE_PRODUCT_CODE=CODE)

        status, said = winget(env, "write", dist, FORGE)
        check(status == 0, "write: status %d: %s" % (status, said))
        folder = manifests_in(os.path.join(dist, "winget"))
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(names == [INSTALLER, DEFAULT, "GjejeDevelopers.Gjeje.locale.sq-AL.yaml", "GjejeDevelopers.Gjeje.yaml"],
              "write made %s" % names)
        with open(os.path.join(folder, INSTALLER), encoding="utf-8") as manifest:
            first, installer = manifest.readline(), yaml.safe_load(manifest)
        check(first == "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.1.12.0.schema.json\n",
              "the installer manifest starts with %r" % first)
        # Each installer's own values in its own entry, the .msi's first: its
        # address, the SHA-256 of its bytes, the stand-in's codes, WiX's type
        # (wixl's marks), --location refused, where it installs; the .zip's
        # game as a command, with no scope; the release's day and the
        # installer's language for both.
        digest = hashlib.sha256(b"an installer").hexdigest().upper()
        with open(archive, "rb") as packed:
            zip_digest = hashlib.sha256(packed.read()).hexdigest().upper()
        day = subprocess.run(["cmake", "-P", os.path.join(ROOT, "cmake", "Version.cmake")], check=True,
                             capture_output=True, text=True).stdout.split()[2]
        release = FORGE + "/releases/download/v1.2.3/gjeje-1.2.3-windows-x86_64."
        wanted = {
            "PackageIdentifier": "GjejeDevelopers.Gjeje", "PackageVersion": "1.2.3", "InstallerLocale": "sq-AL",
            "ReleaseDate": day, "Installers": [
                {"Architecture": "x64", "InstallerType": "wix", "Scope": "machine", "InstallerUrl": release + "msi",
                 "InstallerSha256": digest, "InstallModes": ["interactive", "silent", "silentWithProgress"],
                 "UnsupportedArguments": ["location"], "UpgradeBehavior": "install", "ProductCode": CODE,
                 "AppsAndFeaturesEntries": [{"ProductCode": CODE, "UpgradeCode": UPGRADE}],
                 "InstallationMetadata": {"DefaultInstallLocation": "%ProgramFiles%\\gjeje"}},
                {"Architecture": "x64", "InstallerType": "zip", "NestedInstallerType": "portable",
                 "NestedInstallerFiles": [{"RelativeFilePath": "gjeje-1.2.3-windows-x86_64\\gjeje.exe",
                                           "PortableCommandAlias": "gjeje"}],
                 "Commands": ["gjeje"], "InstallerUrl": release + "zip", "InstallerSha256": zip_digest}],
            "ManifestType": "installer", "ManifestVersion": "1.12.0"}
        check(installer == wanted, "the installer manifest is\n%s\nnot\n%s" % (installer, wanted))
        with open(os.path.join(folder, DEFAULT), encoding="utf-8") as manifest:
            locale = yaml.safe_load(manifest)
        for key, value in (("PublisherUrl", "https://github.com/Ana-Kola"), ("PackageUrl", FORGE),
                           ("LicenseUrl", FORGE + "/blob/v1.2.3/LICENSE"),
                           ("ReleaseNotesUrl", FORGE + "/releases/tag/v1.2.3"), ("Publisher", "the gjeje developers"),
                           ("Copyright", "Copyright (c) 2026 the gjeje developers"), ("Moniker", "gjeje")):
            check(locale.get(key) == value, "the default locale's %s is %r, not %r" % (key, locale.get(key), value))
        status, said = winget(env, "check", os.path.join(dist, "winget"), dist)
        check(status == 0, "check of what write wrote: status %d: %s" % (status, said))
        print("write: the four manifests, with the installer's address, hash, codes, type and publisher, and the "
              "forge's addresses; they pass the check")

        # The .msi's type, as winget-create finds it: wix where WiX is named
        # in a table's name, a property's name or value, or the creating
        # application; msi otherwise.
        for marks, expected in (({}, "wix"), ({"GJEJE_SECURE": "SOME_PROPERTY"}, "msi"),
                                ({"GJEJE_SECURE": "X", "GJEJE_TABLES": "WixFileHash"}, "wix"),
                                ({"GJEJE_SECURE": "X", "GJEJE_MADE_BY": "Windows Installer XML Toolset (3.14)"}, "wix")):
            made = os.path.join(work, "type")
            shutil.rmtree(made, ignore_errors=True)
            status, said = winget(dict(env, **marks), "write", dist, FORGE, made)
            with open(os.path.join(manifests_in(made), INSTALLER), encoding="utf-8") as manifest:
                kind = yaml.safe_load(manifest)["Installers"][0]["InstallerType"]
            check(status == 0 and kind == expected, "an installer with %s is of the type %s: %s" % (marks, kind, said))
        print("the .msi's type is wix where winget-create finds WiX named, msi otherwise")

        # Each fault, made in a copy of the manifests, and the words that
        # name it: a change of the manifest's data, or of its text.
        def broken(name, change):
            copy = os.path.join(work, "broken")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(os.path.join(dist, "winget"), copy)
            path = os.path.join(manifests_in(copy), name)
            with open(path, encoding="utf-8") as manifest:
                text = manifest.read()
            if isinstance(change, str):
                text += change
            else:
                fields = yaml.safe_load(text)
                change(fields)
                text = yaml.safe_dump(fields, sort_keys=False, allow_unicode=True)
            with open(path, "w", encoding="utf-8") as manifest:
                manifest.write(text)
            return copy

        def entry(at, **values):
            return lambda fields: fields["Installers"][at].update(values)

        msi_entry, zip_entry = "%s: Installers[0]" % INSTALLER, "%s: Installers[1]" % INSTALLER
        cases = [
            ("a required field left out", DEFAULT, lambda fields: fields.pop("License"),
             "'License' is a required property"),
            ("a hash that is not the file's", INSTALLER, entry(0, InstallerSha256="0" * 64),
             msi_entry + ".InstallerSha256 is '%s', not '%s' (its file's SHA-256)" % ("0" * 64, digest)),
            ("a hash of another form", INSTALLER, entry(0, InstallerSha256=digest[:60]), "does not match"),
            ("another ProductCode", INSTALLER, entry(0, ProductCode=CODE.replace("0C2B", "0C2C")),
             msi_entry + ".ProductCode is"),
            ("an address that is no URL", INSTALLER, entry(0, InstallerUrl=release.replace("https", "ftp") + "msi"),
             "the installers' addresses are not one forge's release v1.2.3"),
            ("a scope winget does not know", INSTALLER, entry(0, Scope="everyone"), "'everyone' is not one of"),
            ("a scope for the portable program", INSTALLER, entry(1, Scope="user"),
             zip_entry + " has Scope, which the release does not give there"),
            ("the .zip first", INSTALLER, lambda fields: fields["Installers"].reverse(),
             msi_entry + ".InstallerType is 'zip', not 'wix'"),
            ("the type that winget-create would not find", INSTALLER, entry(0, InstallerType="msi"),
             "InstallerType is 'msi', not 'wix' (as winget-create finds it)"),
            ("a version of another form", DEFAULT, lambda fields: fields.update(PackageVersion="1:2.3"),
             "PackageVersion is '1:2.3', not '1.2.3' (the .msi's ProductVersion)"),
            ("a line that is not YAML", DEFAULT, "Agreements: [game\n", "%s: not YAML" % DEFAULT),
            ("a Publisher that is not the installer's Manufacturer", DEFAULT,
             lambda fields: fields.update(Publisher="gjeje developers"), "(the .msi's Manufacturer)"),
            ("an installer type winget does not know", INSTALLER, entry(0, InstallerType="advancedInstaller"),
             "'advancedInstaller' is not one of"),
            ("another UpgradeCode", INSTALLER,
             lambda fields: fields["Installers"][0]["AppsAndFeaturesEntries"][0].update(UpgradeCode=CODE),
             "AppsAndFeaturesEntries[0].UpgradeCode is"),
            ("a field at the root that every installer inherits", INSTALLER,
             lambda fields: fields.update(Scope="machine"), "%s: the manifest has Scope" % INSTALLER),
            ("a day that is no date", INSTALLER, lambda fields: fields.update(ReleaseDate="16.12.2026"),
             "'16.12.2026' is not a 'date'"),
            ("a day that is not the release's", INSTALLER, lambda fields: fields.update(ReleaseDate="2001-01-01"),
             "ReleaseDate is '2001-01-01', not '%s' (the release's day)" % day),
            ("the installer's language left out", INSTALLER, lambda fields: fields.pop("InstallerLocale"),
             "has no InstallerLocale"),
            ("--location taken for the .msi", INSTALLER, lambda fields: fields["Installers"][0].pop(
                "UnsupportedArguments"), msi_entry + " has no UnsupportedArguments"),
            ("an argument winget does not know", INSTALLER, entry(0, UnsupportedArguments=["scope"]),
             "'scope' is not one of"),
            ("a command name longer than winget takes", INSTALLER, lambda fields: fields["Installers"][1][
                "NestedInstallerFiles"][0].update(PortableCommandAlias="g" * 41), "'%s' is too long" % ("g" * 41)),
            ("another command", INSTALLER, lambda fields: fields["Installers"][1]["NestedInstallerFiles"][0].update(
                PortableCommandAlias="guess"), "PortableCommandAlias is 'guess', not 'gjeje'"),
            ("no command for the portable program", INSTALLER, lambda fields: fields["Installers"][1].pop("Commands"),
             zip_entry + " has no Commands"),
            ("another folder for the .msi", INSTALLER, entry(0, InstallationMetadata={
                "DefaultInstallLocation": "%LocalAppData%\\gjeje"}), "DefaultInstallLocation is"),
            ("a hash that is not the .zip's", INSTALLER, entry(1, InstallerSha256="0" * 64),
             zip_entry + ".InstallerSha256 is"),
            ("a Copyright that is not LICENSE's", DEFAULT,
             lambda fields: fields.update(Copyright="Copyright (c) the gjeje developers"), "(LICENSE's)"),
            ("a tag twice", DEFAULT, lambda fields: fields["Tags"].append("game"), "has non-unique elements"),
            ("a PackageUrl that is not the forge's", DEFAULT,
             lambda fields: fields.update(PackageUrl="https://elsewhere.example/g"),
             "PackageUrl is 'https://elsewhere.example/g', not '%s' (the forge's)" % FORGE),
            ("a PackageName that is not the installer's ProductName", DEFAULT,
             lambda fields: fields.update(PackageName="Gjeje"), "(the .msi's ProductName)"),
        ]
        for what, name, change, words in cases:
            status, said = winget(env, "check", broken(name, change), dist)
            check(status != 0 and words in said, "%s: not named (%r): status %d: %s" % (what, words, status, said))
        print("the check names each fault of a field, an entry, a type, a scope, a command, an address, a day, a "
              "language, a copyright, a repeated tag, a line that is not YAML, and a Publisher or PackageName that "
              "is not the installer's")

        for address in ("https://github.com/Ana-Kola", "https://github.com/Ana-Kola/gjeje/", "file:///tmp/a/b"):
            status, said = winget(env, "write", dist, address, os.path.join(work, "refused"))
            check(status != 0 and "https://HOST/OWNER/REPO" in said and not os.path.exists(os.path.join(work, "refused")),
                  "write for %s: not refused: %s" % (address, said))
        status, said = winget(env, "frobnicate")
        check(status != 0 and said.startswith("usage: winget.py "), "an unknown verb: %s" % said)
        print("write refuses a forge's address that is not https://HOST/OWNER/REPO; an unknown verb gets the usage")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
