#!/usr/bin/env python3
"""Installs a build tree, stripped, and packs it into a .tar.gz or a .zip
that is the same, byte for byte, wherever and whenever it is made: members
sorted, owned by root, modes 0755 (folders and programs) or 0644, and every
time stamp taken from SOURCE_DATE_EPOCH (else the last commit of
SOURCE_DIR), the one that strip writes into a Windows program included.

    archive.py CMAKE BUILD_DIR OUTPUT.tar.gz|OUTPUT.zip TOP SOURCE_DIR

Every member goes under the folder TOP.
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


def source_date_epoch(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        return int(subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                                  check=True, capture_output=True, text=True).stdout)
    except (OSError, subprocess.CalledProcessError, ValueError):
        sys.exit("archive.py: set SOURCE_DATE_EPOCH: no git history to take it from")


def members(tree):
    """(path inside the archive, path on disk, mode) for every folder and file, sorted."""
    found = []
    for folder, folders, files in os.walk(tree):
        for name in folders + files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                sys.exit("archive.py: links are not packed: %s" % path)
            executable = os.path.isdir(path) or os.stat(path).st_mode & 0o100
            found.append((os.path.relpath(path, tree), path, 0o755 if executable else 0o644))
    return sorted(found)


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
    with open(output, "wb") as raw, gzip.GzipFile("", "wb", 9, raw, mtime=epoch) as packed:
        packed.write(buffer.getvalue())


def write_zip(output, top, entries, epoch):
    stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, path, mode in [(top, None, 0o755)] + entries:
            is_folder = path is None or os.path.isdir(path)
            member = (name if path is None else "%s/%s" % (top, name)) + ("/" if is_folder else "")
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


def main():
    cmake, build_dir, output, top, source_dir = sys.argv[1:6]
    epoch = source_date_epoch(source_dir)
    tree = os.path.join(build_dir, "archive-stage")
    shutil.rmtree(tree, ignore_errors=True)
    subprocess.run([cmake, "--install", build_dir, "--prefix", tree, "--strip"], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
    entries = members(tree)
    if output.endswith(".zip"):
        write_zip(output, top, entries, epoch)
    elif output.endswith(".tar.gz"):
        write_tar_gz(output, top, entries, epoch)
    else:
        sys.exit("archive.py: OUTPUT must end in .tar.gz or .zip")
    return 0


if __name__ == "__main__":
    sys.exit(main())
