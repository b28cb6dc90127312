#!/usr/bin/env python3
"""Lays out the page's folder: the page's own files, the game built for the
web, the icons rendered from the game's drawing, and the service worker
that keeps them all.

    site.py SOURCE_DIR GJEJE_JS RSVG_CONVERT FOLDER

The page's one script, gjeje.js, is three parts: the WebAssembly beside
GJEJE_JS as base64 text (a page opened from file:// can fetch no file, but
it can load a script), emscripten's GJEJE_JS that starts it, and the
page's own console.js. One script, not three: each file the page waits for
delays its first prompt.

The worker's list holds every file of FOLDER but itself, each with its
SHA-256, and its cache is named after their contents and its own, so that
each release has a cache of its own and a new one replaces the old files.
"""
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys

PAGE = ["index.html", "style.css", "manifest.webmanifest"]
# (file, pixels, margin): the maskable icon keeps the drawing inside the
# circle that every launcher's mask leaves whole, on the icon's red.
ICONS = [("icon-192.png", 192, 0), ("icon-512.png", 512, 0), ("icon-maskable-512.png", 512, 52)]
# The manifest's screenshots (web/screenshots.mjs makes them).
SCREENSHOTS = [("narrow.webp", "screenshot-narrow.webp"), ("wide.webp", "screenshot-wide.webp")]
RED = "#c8102e"


def main():
    source_dir, gjeje_js, rsvg_convert, folder = sys.argv[1:]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    web = os.path.join(source_dir, "web")
    for name in PAGE:
        shutil.copyfile(os.path.join(web, name), os.path.join(folder, name))
    for name, laid_out in SCREENSHOTS:
        shutil.copyfile(os.path.join(web, "screenshots", name), os.path.join(folder, laid_out))
    with open(os.path.splitext(gjeje_js)[0] + ".wasm", "rb") as wasm:
        text = base64.b64encode(wasm.read()).decode()
    with open(gjeje_js, encoding="utf-8") as glue, \
            open(os.path.join(web, "console.js"), encoding="utf-8") as page:
        script = ("// gjeje: the game built to WebAssembly, as base64; emscripten's start of it;\n"
                  "// the page's console.\nvar gjejeWasm = \"%s\";\n%s\n%s" %
                  (text, glue.read().strip(), page.read()))
    with open(os.path.join(folder, "gjeje.js"), "w", encoding="utf-8") as out:
        out.write(script)
    drawing = os.path.join(source_dir, "desktop", "gjeje.svg")
    shutil.copyfile(drawing, os.path.join(folder, "icon.svg"))
    for name, pixels, margin in ICONS:
        size = pixels - 2 * margin
        command = [rsvg_convert, "-w", str(size), "-h", str(size), "-o", os.path.join(folder, name)]
        if margin:
            command += ["--page-width", str(pixels), "--page-height", str(pixels),
                        "--left", str(margin), "--top", str(margin), "-b", RED]
        subprocess.run(command + [drawing], check=True)

    kept = sorted(os.listdir(folder))
    with open(os.path.join(web, "sw.js.in"), encoding="utf-8") as template:
        worker = template.read()
    # Whatever makes one release differ from another names its cache: the
    # worker too, so that a release of the worker alone never opens the
    # cache of the release in use.
    # Each file is listed with its hash, as a request's integrity takes it;
    # the folder's address is index.html.
    digest = hashlib.sha256(b"sw.js.in\0" + worker.encode())
    files = []
    for name in kept:
        with open(os.path.join(folder, name), "rb") as file:
            data = file.read()
        digest.update(b"\0" + name.encode() + b"\0" + data)
        files.append([name, "sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode()])
    files.insert(0, ["./", dict(files)["index.html"]])
    worker = worker.replace("@RELEASE@", digest.hexdigest()[:16])
    worker = worker.replace("@FILES@", json.dumps(files))
    with open(os.path.join(folder, "sw.js"), "w", encoding="utf-8") as out:
        out.write(worker)
    return 0


if __name__ == "__main__":
    sys.exit(main())
