#!/usr/bin/env python3
"""release/winget.py on a stand-in release: an installer of a few bytes, a
.zip with the game's folder, and a stand-in for msiinfo that gives the
installer's Property table. The manifests it writes pass its check, which
holds them to winget's 1.12.0 schemas and to both installers; and each
kind of fault, made in a copy, is named by that check.
    python3 tests/release/winget_test.py
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINGET = os.path.join(ROOT, "release", "winget.py")
CODE = "{0C2B7A1E-5D3F-4E6A-9B8C-1F2E3D4C5B6A}"
UPGRADE = "{6A0C4C2E-2F51-4B53-9D1E-8C7A3F2B9E41}"
# A forge of an owner whose name has capitals, kept as given.
FORGE = "https://github.com/Ana-Kola/gjeje"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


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
        # columns, their types, its name, then one row a line; and msiinfo
        # suminfo MSI, whose creating application is $GJEJE_MADE_BY.
        with open(os.path.join(tools, "msiinfo"), "w", encoding="utf-8") as out:
            out.write('#!/bin/sh\n'
                      '[ "$1" = suminfo ] && printf "Title: Installation Database\\nApplication: %s\\n" '
                      '"${GJEJE_MADE_BY:-msitools 0.101}" && exit 0\n'
                      '[ "$1 $3" = "export Property" ] || exit 2\n'
                      'printf "Property\\tValue\\ns72\\tl0\\nProperty\\tProperty\\nProductName\\tgjeje\\n'
                      'ProductCode\\t%s\\nManufacturer\\tthe gjeje developers\\nProductVersion\\t1.2.3\\n'
                      'UpgradeCode\\t%s\\n" "$GJEJE_PRODUCT_CODE" "UPGRADE"\n'.replace("UPGRADE", UPGRADE))
        os.chmod(os.path.join(tools, "msiinfo"), 0o755)
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], GJEJE_PRODUCT_CODE=CODE)

        status, said = winget(env, "write", dist, FORGE)
        check(status == 0, "write: status %d: %s" % (status, said))
        folder = os.path.join(dist, "winget", "manifests", "g", "GjejeDevelopers", "Gjeje", "1.2.3")
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(names == ["GjejeDevelopers.Gjeje.installer.yaml", "GjejeDevelopers.Gjeje.locale.en-US.yaml",
                        "GjejeDevelopers.Gjeje.locale.sq-AL.yaml", "GjejeDevelopers.Gjeje.yaml"],
              "write made %s" % names)
        with open(os.path.join(folder, "GjejeDevelopers.Gjeje.installer.yaml"), encoding="utf-8") as manifest:
            installer = manifest.read()
        # Each installer's own values in its own entry: its address, the
        # SHA-256 of its bytes, the stand-in's codes, --location refused for
        # the .msi, and the .zip's game as a command; the
        # release's day and the installer's language for both.
        digest = hashlib.sha256(b"an installer").hexdigest().upper()
        with open(archive, "rb") as packed:
            zip_digest = hashlib.sha256(packed.read()).hexdigest().upper()
        day = subprocess.run(["cmake", "-P", os.path.join(ROOT, "cmake", "Version.cmake")], check=True,
                             capture_output=True, text=True).stdout.split()[2]
        wanted = """InstallerLocale: "sq-AL"
ReleaseDate: "%s"
Installers:
- Architecture: "x64"
  InstallerType: "msi"
  Scope: "machine"
  InstallerUrl: "%s/releases/download/v1.2.3/gjeje-1.2.3-windows-x86_64.msi"
  InstallerSha256: "%s"
  InstallModes:
  - "interactive"
  - "silent"
  - "silentWithProgress"
  UnsupportedArguments:
  - "location"
  UpgradeBehavior: "install"
  ProductCode: "%s"
  AppsAndFeaturesEntries:
  - ProductCode: "%s"
    UpgradeCode: "%s"
- Architecture: "x64"
  InstallerType: "zip"
  Scope: "user"
  NestedInstallerType: "portable"
  NestedInstallerFiles:
  - RelativeFilePath: "gjeje-1.2.3-windows-x86_64\\\\gjeje.exe"
    PortableCommandAlias: "gjeje"
  InstallerUrl: "%s/releases/download/v1.2.3/gjeje-1.2.3-windows-x86_64.zip"
  InstallerSha256: "%s"
ManifestType: "installer"
ManifestVersion: "1.12.0"
""" % (day, FORGE, digest, CODE, CODE, UPGRADE, FORGE, zip_digest)
        check(installer.endswith(wanted), "the installer manifest is\n%s\nnot ending in\n%s" % (installer, wanted))
        with open(os.path.join(folder, "GjejeDevelopers.Gjeje.locale.en-US.yaml"), encoding="utf-8") as manifest:
            locale = manifest.read().splitlines()
        for line in ('PublisherUrl: "https://github.com/Ana-Kola"', 'PackageUrl: "%s"' % FORGE,
                     'LicenseUrl: "%s/blob/v1.2.3/LICENSE"' % FORGE,
                     'ReleaseNotesUrl: "%s/releases/tag/v1.2.3"' % FORGE, 'Publisher: "the gjeje developers"',
                     'Copyright: "Copyright (c) 2026 the gjeje developers"', 'Moniker: "gjeje"', "Tags:"):
            check(line in locale, "the default locale manifest lacks %s" % line)
        status, said = winget(env, "check", os.path.join(dist, "winget"), dist)
        check(status == 0, "check of what write wrote: status %d: %s" % (status, said))
        print("write: the four manifests, with the installer's address, hash, codes and publisher, and the forge's "
              "addresses; they pass the check")
        # An installer that WiX made is of the type wix.
        made = dict(env, GJEJE_MADE_BY="Windows Installer XML Toolset (3.14.1.8722)")
        status, said = winget(made, "write", dist, FORGE, os.path.join(work, "wix"))
        with open(os.path.join(work, "wix", "manifests", "g", "GjejeDevelopers", "Gjeje", "1.2.3",
                               "GjejeDevelopers.Gjeje.installer.yaml"), encoding="utf-8") as manifest:
            check(status == 0 and '  InstallerType: "wix"' in manifest.read().splitlines(),
                  "an installer that WiX made is not of the type wix: %s" % said)
        status, said = winget(env, "check", os.path.join(work, "wix"), dist)
        check(status != 0 and "the installers are not one for gjeje-1.2.3-windows-x86_64.msi and one for" in said,
              "the check took wix for msitools' installer: %s" % said)

        # Each fault, made in a copy of the manifests, and the words that
        # name it.
        def broken(name, change):
            copy = os.path.join(work, "broken")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(os.path.join(dist, "winget"), copy)
            path = os.path.join(copy, "manifests", "g", "GjejeDevelopers", "Gjeje", "1.2.3", name)
            with open(path, encoding="utf-8") as manifest:
                text = manifest.read()
            with open(path, "w", encoding="utf-8") as manifest:
                manifest.write(change(text))
            return copy

        installer_name = "GjejeDevelopers.Gjeje.installer.yaml"
        default_name = "GjejeDevelopers.Gjeje.locale.en-US.yaml"
        cases = [
            ("a required field left out", default_name, lambda text: re.sub(r"(?m)^License: .*\n", "", text),
             "no License"),
            ("a hash that is not the file's", installer_name,
             lambda text: text.replace(digest, "0" * 64), "InstallerSha256 is not the SHA-256"),
            ("a hash of another form", installer_name, lambda text: text.replace(digest, digest[:60]),
             "InstallerSha256 is"),
            ("another ProductCode", installer_name, lambda text: text.replace(CODE, CODE.replace("0C2B", "0C2C")),
             "does not carry gjeje-1.2.3-windows-x86_64.msi's ProductCode"),
            ("an address that is no URL", installer_name, lambda text: text.replace("https://", "ftp://"),
             "InstallerUrl is"),
            ("a scope winget does not know", installer_name,
             lambda text: text.replace('Scope: "machine"', 'Scope: "everyone"'), "Scope is 'everyone'"),
            ("a version of another form", default_name,
             lambda text: text.replace('PackageVersion: "1.2.3"', 'PackageVersion: "1:2.3"'), "PackageVersion is"),
            ("a line of another form", default_name, lambda text: text + "Agreements: [game]\n", "a line winget.py"),
            ("a Publisher that is not the installer's Manufacturer", default_name,
             lambda text: text.replace('Publisher: "the gjeje developers"', 'Publisher: "gjeje developers"'),
             "Publisher is not gjeje-1.2.3-windows-x86_64.msi's Manufacturer"),
            ("an installer type winget does not know", installer_name,
             lambda text: text.replace('InstallerType: "msi"', 'InstallerType: "advancedInstaller"'),
             "InstallerType is 'advancedInstaller', not one of winget's"),
            ("another UpgradeCode", installer_name, lambda text: text.replace(UPGRADE, UPGRADE.replace("6A0C", "6A0D")),
             "AppsAndFeaturesEntries does not carry"),
            ("a field at the root that every installer inherits", installer_name,
             lambda text: text.replace('ReleaseDate:', 'Scope: "machine"\nReleaseDate:'),
             "Scope stands at the manifest's root"),
            ("a day that is no date", installer_name,
             lambda text: re.sub(r'ReleaseDate: ".*"', 'ReleaseDate: "16.12.2026"', text),
             "ReleaseDate is '16.12.2026', not a date"),
            ("a day that is not the release's", installer_name,
             lambda text: re.sub(r'ReleaseDate: ".*"', 'ReleaseDate: "2001-01-01"', text),
             "ReleaseDate is not the release's day"),
            ("the installer's language left out", installer_name,
             lambda text: text.replace('InstallerLocale: "sq-AL"\n', ""), "InstallerLocale is not sq-AL"),
            ("--location taken for the .msi", installer_name,
             lambda text: text.replace('  UnsupportedArguments:\n  - "location"\n', ""),
             "the .msi's entry does not refuse --location"),
            ("an argument winget does not know", installer_name,
             lambda text: text.replace('  - "location"', '  - "scope"'), "UnsupportedArguments[0] is 'scope'"),
            ("a command name longer than winget takes", installer_name,
             lambda text: text.replace('PortableCommandAlias: "gjeje"', 'PortableCommandAlias: "%s"' % ("g" * 41)),
             "PortableCommandAlias is '%s', longer than 40" % ("g" * 41)),
            ("another command", installer_name,
             lambda text: text.replace('PortableCommandAlias: "gjeje"', 'PortableCommandAlias: "guess"'),
             "the .zip's entry is not the portable"),
            ("a hash that is not the .zip's", installer_name, lambda text: text.replace(zip_digest, "0" * 64),
             "InstallerSha256 is not the SHA-256 of gjeje-1.2.3-windows-x86_64.zip"),
            ("a Copyright that is not LICENSE's", default_name,
             lambda text: text.replace("Copyright (c) 2026 ", "Copyright (c) "), "Copyright is not LICENSE's"),
            ("a tag twice", default_name, lambda text: text.replace('- "number"', '- "game"'), "Tags repeats an item"),
            ("a PackageUrl that is not the forge's", default_name,
             lambda text: text.replace('PackageUrl: "%s"' % FORGE, 'PackageUrl: "https://elsewhere.example/g"'),
             "the default locale's PackageUrl is not %s" % FORGE),
            ("a PackageName that is not the installer's ProductName", default_name,
             lambda text: text.replace('PackageName: "gjeje"', 'PackageName: "Gjeje"'),
             "PackageName is not gjeje-1.2.3-windows-x86_64.msi's ProductName"),
        ]
        for what, name, change, words in cases:
            status, said = winget(env, "check", broken(name, change), dist)
            check(status != 0 and words in said, "%s: not named (%r): status %d: %s" % (what, words, status, said))
        print("the check names a field left out, a hash, a ProductCode, an address, a value, a line of winget's, "
              "a field at the root, a day, a language, --location, a command, a copyright, a repeated tag, "
              "and a Publisher or PackageName that is not the installer's")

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
