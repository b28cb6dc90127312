#!/usr/bin/env python3
"""Checks the Windows program and the .zip that ships it.

    windows_test.py exe OBJDUMP WINDRES PROGRAM.exe
        imports only DLLs that Windows ships, so it runs copied alone; keeps
        ASLR (with high-entropy addresses) and DEP; carries its version
        resource, its manifest and, as its first icon, the game's at 16, 24,
        32, 48, 64 and 256 pixels, the largest PNG-compressed (read with
        icoutils' wrestool)
    windows_test.py zip OBJDUMP ARCHIVE.zip FOLDER
        holds gjeje.exe, README.txt and LICENSE.txt in one folder, the texts
        with CR LF line ends, the program stripped; README.txt in UTF-8 with
        a byte-order mark (Notepad then reads its ë and ç right on every
        Windows), quoting the game's texts as the game writes them; unpacks
        it into FOLDER
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

# The game's own driver, beside its other tests: player.py plays a game.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
import player  # noqa: E402

SYSTEM = re.compile(r"(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll", re.IGNORECASE)
PROTECTIONS = ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT")
RESOURCES = ('VALUE "ProductName", "gjeje"', 'VALUE "LegalCopyright", "Copyright (c) 2026',
             "RT_MANIFEST", 'level=""asInvoker""', "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")


ICON_SIZES = [16, 24, 32, 48, 64, 256]
PNG = b"\x89PNG\r\n\x1a\n"


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def icon_sizes(program):
    """The first icon group of PROGRAM, as (pixels, is PNG) for each image."""
    groups = re.findall(r"--type=14 --name=(\S+)", output("wrestool", "-l", program))
    if not groups:
        return []
    ico = subprocess.run(["wrestool", "-x", "-t14", "-n", groups[0], program], check=True,
                         capture_output=True).stdout
    _, kind, count = struct.unpack_from("<HHH", ico)
    if kind != 1:
        return []
    images = []
    for index in range(count):
        width, _, _, _, _, _, _, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * index)
        images.append((width or 256, ico[offset:offset + 8] == PNG))
    return images


def check_exe(objdump, windres, program):
    failures = []
    headers = output(objdump, "-p", program)
    dlls = re.findall(r"DLL Name: (\S+)", headers)
    foreign = [dll for dll in dlls if not SYSTEM.fullmatch(dll)]
    if not dlls or foreign:
        failures.append("imports %s; only system DLLs may be imported" % (dlls or "nothing"))
    characteristics = headers.split("DllCharacteristics", 1)[-1].split("SizeOfStackReserve")[0]
    failures += ["no %s" % flag for flag in PROTECTIONS if flag not in characteristics]
    resources = output(windres, "-i", program, "-O", "rc")
    failures += ["no %s in the resources" % text for text in RESOURCES if text not in resources]
    images = icon_sizes(program)
    if [size for size, _ in images] != ICON_SIZES:
        failures.append("the first icon has the sizes %r, expected %r" % (images, ICON_SIZES))
    elif [png for _, png in images] != [size == 256 for size in ICON_SIZES]:
        failures.append("only the 256-pixel image is PNG: %r" % images)
    return failures


BOM = b"\xef\xbb\xbf"


def check_readme(text):
    if not text.startswith(BOM):
        return ["README.txt does not start with a UTF-8 byte-order mark"]
    try:
        text.decode("utf-8")
    except UnicodeDecodeError as error:
        return ["README.txt is not UTF-8: %s" % error]
    texts = (player.PROMPT.rstrip(), player.SMALLER, player.BIGGER, player.CHANCES.replace(b"%d", b"N"),
             player.LOSS, player.WIN)
    return ["README.txt does not quote %r" % quoted for quoted in texts if quoted not in text]


def check_zip(objdump, archive, folder):
    failures = []
    with zipfile.ZipFile(archive) as packed:
        names = sorted(name for name in packed.namelist() if not name.endswith("/"))
        top = names[0].split("/")[0] if names else ""
        expected = ["%s/%s" % (top, name) for name in ("LICENSE.txt", "README.txt", "gjeje.exe")]
        if names != expected:
            return ["members %r, expected %r" % (names, expected)]
        for name in expected[:2]:
            text = packed.read(name)
            if text.count(b"\n") != text.count(b"\r\n") or not text.endswith(b"\r\n"):
                failures.append("%s: not every line ends in CR LF" % name)
        failures += check_readme(packed.read(expected[1]))
        shutil.rmtree(folder, ignore_errors=True)
        packed.extractall(folder)
    program = "%s/%s/gjeje.exe" % (folder, top)
    if " .debug_" in output(objdump, "-h", program):
        failures.append("gjeje.exe is not stripped")
    return failures


def main():
    kind, *args = sys.argv[1:]
    failures = check_exe(*args) if kind == "exe" else check_zip(*args)
    for failure in failures:
        print("FAIL: %s" % failure, file=sys.stderr)
    if not failures:
        print("%s: all checks pass" % args[-1])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
