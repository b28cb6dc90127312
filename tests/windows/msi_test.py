#!/usr/bin/env python3
"""The Windows installer under Wine, as a school's IT department deploys it,
in the throwaway prefix named by WINEPREFIX (with Wine's menu builder off,
so that nothing reaches this machine's own desktop).

    msi_test.py install MSI FOLDER VERSION
        `msiexec /i MSI /qn`: status 0; in Program Files\\gjeje\\ the files of
        the .zip unpacked in FOLDER, byte for byte; the Start-menu shortcut
        for all users, with its target, working folder, icon and description;
        the entry in Installed apps, with the name, VERSION (the
        release's), the publisher and the icon; the released
        upgrade code. Installed again: status 0, and nothing has changed.
    msi_test.py shortcut
        the shortcut started as Explorer starts it, on a virtual display: a
        console window of the game's own, titled gjeje, ten replies of 0,
        the window waits after the loss line until a key, then closes.
    msi_test.py remove MSI
        `msiexec /x MSI /qn`: status 0, and nothing of gjeje is left: no
        file, folder or shortcut, and nothing in the registry.
    msi_test.py upgrade MSI STAGE ICON MSI_PY
        a package of a newer version, built by the installer's builder
        MSI_PY from STAGE's files with a change, installed over
        MSI: one entry in Installed apps, of the newer version, and only the
        newer package's files; removed, nothing is left.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

# The game's own drivers, beside its other tests: player.py plays a game,
# screens.py runs terminals and displays.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
import player  # noqa: E402
from player import check  # noqa: E402
from screens import STILL, wait_for, wine_display  # noqa: E402

# Released with the first installer: a newer release finds the one installed
# by it, so it never changes.
UPGRADE_CODE = "{6A0C4C2E-2F51-4B53-9D1E-8C7A3F2B9E41}"
PUBLISHER = "the gjeje developers"
DESCRIPTION = "Gjeni numrin sekret nga 1 deri në 100 me dhjetë shanse"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS = r"HKLM\Software\Classes\Installer\Products"
FILES = ["LICENSE.txt", "README.txt", "gjeje.exe"]


def drive_c(*path):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *path)


INSTALLED = drive_c("Program Files", "gjeje")
# A per-machine package's shortcut goes to the Start menu of all users;
# Wine 8's installer puts it in the user's, whatever ALLUSERS says.
SHORTCUTS = [drive_c(folder, "Microsoft", "Windows", "Start Menu", "Programs", "gjeje.lnk")
             for folder in ("ProgramData", os.path.join("users", os.environ.get("USER", "root"),
                                                        "AppData", "Roaming"))]


def shortcut_path():
    found = [path for path in SHORTCUTS if os.path.isfile(path)]
    check(found, "no shortcut in the Start menu")
    return found[0]


# A guard against a hang, not a measure: on a loaded machine one msiexec
# under Wine has taken over two minutes.
def wine(*command):
    return subprocess.run(["wine", *command], capture_output=True, timeout=300,
                          stdin=subprocess.DEVNULL)


def msiexec(action, package):
    run = wine("msiexec", action, package, "/qn")
    check(run.returncode == 0, "msiexec %s %s /qn: status %d" % (action, os.path.basename(package),
                                                                  run.returncode))


def registry():
    """HKLM and HKCU as the running Wine server holds them, as text."""
    text = ""
    with tempfile.TemporaryDirectory() as work:
        for root in ("HKLM", "HKCU"):
            path = os.path.join(work, root + ".reg")
            run = wine("reg", "export", root, path, "/y")
            check(run.returncode == 0, "reg export %s: status %d: %s" % (
                root, run.returncode, (run.stdout + run.stderr).decode(errors="replace").strip()))
            with open(path, "rb") as exported:
                text += exported.read().decode("utf-16")
    return text


def uninstall_entries():
    """{product code: {value: data}} of the Installed apps entries named gjeje."""
    run = wine("reg", "query", UNINSTALL, "/s")
    entries, key = {}, None
    for line in run.stdout.decode(errors="replace").splitlines():
        if line.startswith("HKEY_"):
            key = line.rsplit("\\", 1)[-1]
            entries[key] = {}
        elif key and line.strip():
            name, _, data = line.strip().partition("    ")
            entries[key][name] = data.split("    ", 1)[-1].strip()
    return {key: values for key, values in entries.items() if values.get("DisplayName") == "gjeje"}


def packed_guid(guid):
    """A GUID as the installer's registry keys write it."""
    hex_digits = guid.strip("{}").replace("-", "")
    return (hex_digits[0:8][::-1] + hex_digits[8:12][::-1] + hex_digits[12:16][::-1] +
            "".join(hex_digits[i:i + 2][::-1] for i in range(16, 32, 2)))


def property_of(package, name):
    run = subprocess.run(["msiinfo", "export", package, "Property"], check=True,
                         capture_output=True)
    for line in run.stdout.decode("cp1252").splitlines():
        key, _, value = line.partition("\t")
        if key == name:
            return value
    return None


def shortcut_fields(path):
    """The target, working folder, icon and description of a .lnk file."""
    with open(path, "rb") as link:
        data = link.read()
    check(data[:4] == b"\x4c\0\0\0", "%s is not a shortcut" % path)
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    if flags & 0x01:  # HasLinkTargetIDList
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    fields = {}
    if flags & 0x02:  # HasLinkInfo: the local base path of the target
        info = data[offset:]
        base = struct.unpack_from("<I", info, 16)[0]
        fields["target"] = info[base:info.index(b"\0", base)].decode("cp1252")
        offset += struct.unpack_from("<I", info, 0)[0]
    unicode = flags & 0x80
    for flag, name in ((0x04, "description"), (0x08, "relative"), (0x10, "folder"),
                       (0x20, "arguments"), (0x40, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, offset)[0]
            size = count * (2 if unicode else 1)
            raw = data[offset + 2:offset + 2 + size]
            fields[name] = raw.decode("utf-16-le" if unicode else "cp1252").rstrip("\0")
            offset += 2 + size
    return fields


def tree(folder):
    """Every file below FOLDER with its bytes."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as data:
                found[os.path.relpath(path, folder)] = data.read()
    return found


def check_installed(version, unpacked):
    files = tree(INSTALLED)
    check(sorted(files) == FILES, "installed %s, expected %s" % (sorted(files), FILES))
    for name in FILES:
        with open(os.path.join(unpacked, name), "rb") as shipped:
            check(files[name] == shipped.read(), "installed %s differs from the .zip's" % name)
    fields = shortcut_fields(shortcut_path())
    check(fields.get("target", "").lower() == r"c:\program files\gjeje\gjeje.exe",
          "the shortcut's target is %r" % fields.get("target"))
    check(fields.get("folder", "").lower().rstrip("\\") == r"c:\program files\gjeje",
          "the shortcut's working folder is %r" % fields.get("folder"))
    check(fields.get("icon", "").lower().endswith("gjeje.ico"),
          "the shortcut's icon is %r" % fields.get("icon"))
    check(fields.get("description") == DESCRIPTION,
          "the shortcut's description is %r" % fields.get("description"))
    entries = uninstall_entries()
    check(len(entries) == 1, "%d entries named gjeje in Installed apps" % len(entries))
    code, values = next(iter(entries.items()))
    for name, expected in (("DisplayVersion", version), ("Publisher", PUBLISHER)):
        check(values.get(name) == expected, "Installed apps: %s is %r, expected %r" %
              (name, values.get(name), expected))
    # Installed apps asks the installer for the icon of a product it installed.
    run = wine("reg", "query", r"%s\%s" % (PRODUCTS, packed_guid(code)), "/v", "ProductIcon")
    icon = run.stdout.decode(errors="replace").rpartition("REG_SZ")[2].strip()
    check(icon.lower().endswith("gjeje.ico") and
          os.path.isfile(drive_c(*icon[3:].split("\\"))), "Installed apps: no icon (%r)" % icon)


def install(package, folder, version):
    check(property_of(package, "UpgradeCode") == UPGRADE_CODE,
          "the upgrade code is %s, not the released %s" % (property_of(package, "UpgradeCode"),
                                                          UPGRADE_CODE))
    check(property_of(package, "ALLUSERS") == "1", "the package does not install per machine")
    msiexec("/i", package)
    check_installed(version, folder)
    print("installed: the files, the shortcut and the entry in Installed apps of %s" % version)
    # Wine writes the shortcut again, and its bytes hold the times of the
    # folders on the way to the target: what it says must stay the same. It
    # also lists the package's folder once more among the product's sources,
    # so the registry is compared where the game's entry is.
    files, entries, link = tree(drive_c()), uninstall_entries(), shortcut_fields(shortcut_path())
    msiexec("/i", package)
    after = tree(drive_c())
    changed = sorted(name for name in set(files) | set(after)
                     if files.get(name) != after.get(name) and not name.endswith(".lnk"))
    check(not changed, "installing again changed the files %s" % changed)
    again = uninstall_entries()
    check(entries == again, "installing again changed the entry in Installed apps: %r, then %r" % (entries, again))
    check(link == shortcut_fields(shortcut_path()), "installing again changed the shortcut")
    print("installed again: nothing changed")


def shortcut():
    display = wine_display()
    try:
        # `start` hands the shortcut to the shell, which starts the game and
        # may end at once: the game's window tells what happens.
        with display.started(["wine", "start", "/unix", shortcut_path()]):
            title = "^gjeje$"
            window = wait_for(lambda: display.window(title), "the game's window, titled gjeje")
            display.press(window, *["0", "Return"] * 10)
            time.sleep(STILL)
            check(display.window(title) == window,
                  "the window closed at the ending, before a key press")
            display.press(window, "x")
            wait_for(lambda: display.window(title) is None, "the window to close after a key press")
            print("started from the Start menu: a window of its own, titled gjeje, which waited for a key")
    finally:
        display.stop()


def nothing_left(codes):
    check(not os.path.exists(INSTALLED), "%s is still there" % INSTALLED)
    check(not any(map(os.path.exists, SHORTCUTS)), "the Start-menu shortcut is still there")
    left = [path for path in tree(drive_c()) if "gjeje" in path.lower() or
            any(code.strip("{}").lower() in path.lower() for code in codes)]
    check(not left, "files left behind: %s" % left)
    text = registry().lower()
    words = ["gjeje"] + [form.lower() for code in codes
                         for form in (code.strip("{}"), packed_guid(code))]
    left = [word for word in words if word in text]
    check(not left, "the registry still holds %s" % left)


def remove(package):
    codes = [property_of(package, "ProductCode"), property_of(package, "UpgradeCode")]
    msiexec("/x", package)
    check(not uninstall_entries(), "Installed apps still lists gjeje")
    nothing_left(codes)
    print("removed: nothing of gjeje is left")


def newer_version(version):
    major, minor, patch = version.split(".")
    return "%s.%s.%d" % (major, minor, int(patch) + 1)


def upgrade(package, stage, icon, builder):
    version = property_of(package, "ProductVersion")
    newer = newer_version(version)
    with tempfile.TemporaryDirectory() as work:
        files = os.path.join(work, "stage")
        os.mkdir(files)
        for name in FILES:
            with open(os.path.join(stage, name), "rb") as old, \
                    open(os.path.join(files, name), "wb") as new:
                data = old.read()
                # The newer package's texts differ, so that its files show.
                new.write(data + b"%s\r\n" % newer.encode() if name != "gjeje.exe" else data)
        newer_package = os.path.join(work, "gjeje-%s.msi" % newer)
        subprocess.run([sys.executable, builder, files, icon, newer, newer_package], check=True)
        msiexec("/i", package)
        msiexec("/i", newer_package)
        entries = uninstall_entries()
        check([values.get("DisplayVersion") for values in entries.values()] == [newer],
              "Installed apps after the upgrade: %s" % entries)
        installed = tree(INSTALLED)
        check(sorted(installed) == FILES, "installed after the upgrade: %s" % sorted(installed))
        for name in FILES:
            with open(os.path.join(files, name), "rb") as new:
                check(installed[name] == new.read(), "%s is not the newer one" % name)
        print("upgraded from %s to %s: one entry, the newer files" % (version, newer))
        remove(newer_package)
        nothing_left([property_of(package, "ProductCode")])


SCENARIOS = {"install": install, "shortcut": shortcut, "remove": remove, "upgrade": upgrade}


def main():
    scenario, *args = sys.argv[1:]
    return player.report(SCENARIOS[scenario], *args)


if __name__ == "__main__":
    sys.exit(main())
