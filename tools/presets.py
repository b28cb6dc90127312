#!/usr/bin/python3
"""The presets of every cross-built row of tools/platforms, as
cmake/PlatformPresets.json, which CMakePresets.json includes: for a row
ARCH, the suite's (ARCH, test-ARCH) and its tarball's program's
(portable-ARCH), each of them the base preset (cmake/BasePresets.json) on
the cross compiler of cmake/CrossLinux.cmake, which takes the row's columns
as its variables.

    tools/presets.py          the file, written anew
    tools/presets.py --check  whether the committed file is the table's

`make platforms` runs the first; the tooling's tests, the second.
"""
import json
import os
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(TOP, "cmake", "PlatformPresets.json")


def rows():
    done = subprocess.run(["sh", os.path.join(TOP, "tools", "platforms.sh"), "--cross"], capture_output=True,
                          text=True, check=False)
    if done.returncode != 0:
        sys.exit("FAIL: " + done.stderr.strip())
    return [line.split() for line in done.stdout.splitlines()]


def workflow(name, preset, test=False):
    steps = [{"type": "configure", "name": preset}, {"type": "build", "name": preset}]
    return {"name": name, "steps": steps + ([{"type": "test", "name": preset}] if test else [])}


def presets():
    configure, build, tests, workflows = [], [], [], []
    for arch, machine, triplet, emulator, cpus, deb in rows():
        played = cpus.split(",") if cpus != "-" else []
        cross = {
            "name": "cross-" + arch,
            "hidden": True,
            "toolchainFile": "${sourceDir}/cmake/CrossLinux.cmake",
            "cacheVariables": {
                "GJEJE_CROSS_MACHINE": machine,
                "GJEJE_CROSS_TRIPLET": triplet,
                "GJEJE_CROSS_EMULATOR": emulator,
                "GJEJE_CROSS_CPUS": ";".join(played),
            },
        }
        how = " as " + " and ".join(played) if played else ""
        suite = {
            "name": arch,
            "displayName": "The game and its tests for %s Linux (Debian's %s), cross-built, tested under %s%s"
                           % (machine, arch, emulator, how),
            "inherits": ["test", cross["name"]],
            "cacheVariables": {"GJEJE_TOOLS_OF": arch},
        }
        if deb == "static":
            # Its .deb holds the static program, and GoogleTest is built
            # from its source by the same compiler.
            suite["cacheVariables"].update({"GJEJE_STATIC": "ON", "GJEJE_GTEST_SOURCE": "/usr/src/googletest"})
        portable = {
            "name": "portable-" + arch,
            "displayName": "The game alone for %s Linux, linked statically: the portable %s tarball"
                           % (machine, machine),
            "inherits": ["portable", cross["name"]],
        }
        configure += [cross, suite, portable]
        build += [{"name": arch, "configurePreset": arch}, {"name": portable["name"], "configurePreset": portable["name"]}]
        tests.append({"name": arch, "inherits": "test", "configurePreset": arch})
        workflows += [workflow(arch, arch), workflow("test-" + arch, arch, True),
                      workflow(portable["name"], portable["name"])]
    made = {
        "version": 6,
        "include": ["BasePresets.json"],
        "vendor": {"gjeje": {"madeBy": "make platforms, from tools/platforms: not to be edited by hand"}},
        "configurePresets": configure,
        "buildPresets": build,
        "testPresets": tests,
        "workflowPresets": workflows,
    }
    return json.dumps(made, indent=2, ensure_ascii=False) + "\n"


def main():
    if sys.argv[1:] not in ([], ["--check"]):
        sys.exit("usage: tools/presets.py [--check]")
    text = presets()
    if sys.argv[1:] == ["--check"]:
        with open(OUT, encoding="utf-8") as committed:
            if committed.read() != text:
                sys.exit("FAIL: cmake/PlatformPresets.json is not tools/platforms' presets: make platforms "
                         "writes them")
        print("cmake/PlatformPresets.json is tools/platforms' presets")
        return 0
    with open(OUT, "w", encoding="utf-8") as out:
        out.write(text)
    print("wrote cmake/PlatformPresets.json")
    return 0


if __name__ == "__main__":
    sys.exit(main())
