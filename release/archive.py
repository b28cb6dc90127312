#!/usr/bin/env python3
"""Packs a .tar.gz or a .zip that is the same, byte for byte, wherever and
whenever it is made: members sorted, owned by root, modes 0755 (folders and
programs) or 0644, and every time stamp taken from SOURCE_DATE_EPOCH, else
from the moment of the release, NEWS's top heading in SOURCE_DIR (as
cmake/Version.cmake reads it), the one that strip writes into a Windows
program included.

    archive.py install CMAKE BUILD_DIR OUTPUT.tar.gz|OUTPUT.zip TOP SOURCE_DIR
        the build tree, installed and stripped
    archive.py tree TREE OUTPUT.tar.gz|OUTPUT.zip TOP SOURCE_DIR
        a tree already laid out (a release's signed files)
    archive.py source OUTPUT.tar.gz TOP SOURCE_DIR
        every file that git tracks in SOURCE_DIR, as the work tree holds it,
        but the Debian packaging (debian/), which Debian reviews and ships
        apart from the program: the release's source

Every member goes under the folder TOP; a zip's TOP may be ".", for
members at the top of the archive (a web page's index.html, as static
hosts and game portals take it).
"""
import gzip
import io
import os
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

ZIP_EPOCH = 315532800  # 1980-01-01, the earliest time a zip can hold


def release(source_dir):
    """The release's version, moment (seconds since 1970) and UTC day, as
    cmake/Version.cmake, their one reader, reads them from NEWS."""
    said = subprocess.run(["cmake", "-P", os.path.join(source_dir, "cmake", "Version.cmake")], check=True,
                          capture_output=True, text=True).stdout.split()
    return said[0], int(said[1]), said[2]


def source_date_epoch(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return release(source_dir)[1]


def member(tree, name):
    """(path inside the archive, path on disk, mode) of NAME below TREE."""
    path = os.path.join(tree, name)
    if os.path.islink(path):
        sys.exit("archive.py: links are not packed: %s" % path)
    executable = os.path.isdir(path) or os.stat(path).st_mode & 0o100
    return name, path, 0o755 if executable else 0o644


def installed(tree):
    """Every folder and file below TREE, sorted."""
    return sorted(member(tree, os.path.relpath(os.path.join(folder, name), tree))
                  for folder, folders, files in os.walk(tree) for name in folders + files)


# The Debian packaging, which goes into the Debian source package beside
# the source tarball, never into it.
PACKAGING = "debian/"


def tracked(source_dir):
    """Every file that git tracks in SOURCE_DIR, but the packaging, with the
    folders that hold them, sorted."""
    listed = subprocess.run(["git", "-C", source_dir, "ls-files", "-z"], check=True,
                            capture_output=True).stdout.decode().split("\0")
    names = set()
    for name in filter(None, listed):
        if name.startswith(PACKAGING):
            continue
        if not os.path.isfile(os.path.join(source_dir, name)):
            sys.exit("archive.py: %s is tracked but not in the work tree" % name)
        names.add(name)
        names.update(name[:i] for i, char in enumerate(name) if char == "/")
    return sorted(member(source_dir, name) for name in names)


def write_tar_gz(output, top, entries, epoch):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, path, mode in [(top, None, 0o755)] + entries:
            info = tarfile.TarInfo(name if path is None else "%s/%s" % (top, name))
            info.mtime, info.mode = epoch, mode
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if path is None or os.path.isdir(path):
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = os.path.getsize(path)
                with open(path, "rb") as data:
                    tar.addfile(info, data)
    # A gzip header with no name and no time: the members carry the time.
    with open(output, "wb") as raw, gzip.GzipFile("", "wb", 9, raw, mtime=0) as packed:
        packed.write(buffer.getvalue())


def write_zip(output, top, entries, epoch):
    stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    folder = [] if top == "." else [(top, None, 0o755)]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, path, mode in folder + entries:
            is_folder = path is None or os.path.isdir(path)
            member = name if path is None or top == "." else "%s/%s" % (top, name)
            member += "/" if is_folder else ""
            info = zipfile.ZipInfo(member, stamp)
            info.create_system = 3  # Unix, so that the modes below hold
            info.external_attr = ((0o040000 if is_folder else 0o100000) | mode) << 16
            if is_folder:
                info.external_attr |= 0x10  # MS-DOS folder flag
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as data:
                    archive.writestr(info, data.read())


USAGE = """usage: archive.py install CMAKE BUILD_DIR OUTPUT TOP SOURCE_DIR
       archive.py tree TREE OUTPUT TOP SOURCE_DIR
       archive.py source OUTPUT TOP SOURCE_DIR
OUTPUT ends in .tar.gz or .zip (a source tarball: .tar.gz)"""
# Each form's count of arguments after its verb.
FORMS = {"install": 5, "tree": 4, "source": 3}


def pack(verb, args):
    """VERB's archive of ARGS, the words its command line takes (FORMS)."""
    if FORMS.get(verb) != len(args):
        sys.exit(USAGE)
    source_dir = args[-1]
    output = args[-3]
    if not output.endswith((".tar.gz", ".zip")) or (verb == "source" and not output.endswith(".tar.gz")):
        sys.exit(USAGE)
    epoch = source_date_epoch(source_dir)
    top = args[-2]
    if verb == "source":
        entries = tracked(source_dir)
    elif verb == "tree":
        entries = installed(args[0])
    else:
        cmake, build_dir = args[:2]
        tree = os.path.join(build_dir, "archive-stage")
        shutil.rmtree(tree, ignore_errors=True)
        subprocess.run([cmake, "--install", build_dir, "--prefix", tree, "--strip"], check=True,
                       stdout=subprocess.DEVNULL,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
        entries = installed(tree)
    if output.endswith(".zip"):
        write_zip(output, top, entries, epoch)
    else:
        write_tar_gz(output, top, entries, epoch)
    return 0


def main():
    verb, args = sys.argv[1:2], sys.argv[2:]
    if not verb:
        sys.exit(USAGE)
    return pack(verb[0], args)


if __name__ == "__main__":
    sys.exit(main())
