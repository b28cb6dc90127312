#!/usr/bin/env python3
"""The wall time of a command's suite, its tests one at a time against side
by side as its preset runs them, on CORES cores, and prints one Markdown
table.

    bench/suite.py PRESET [PRESET...]     (make bench-suite)

Each PRESET's build tree must be built, as its suite's make command
leaves it (make bench-suite runs them first); then, in alternated rounds,
pinned to the first CORES cores the process may use, `ctest --preset PRESET --parallel 1`, the suite one test at a time,
and `ctest --preset PRESET`, with the preset's own jobs. The figure is the
median of the rounds; a round in which a test fails stops the benchmark,
since a failed suite's time says nothing.
"""
import json
import os
import statistics
import subprocess
import sys
import time

CORES = 8
ROUNDS = 3
TARGET = 0.5  # side by side, at most this share of one at a time
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(words, cpus):
    started = time.monotonic()
    done = subprocess.run(words, cwd=TOP, capture_output=True, text=True,
                          preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    took = time.monotonic() - started
    if done.returncode != 0:
        sys.exit("FAIL: %s failed, so its time says nothing:\n%s" % (" ".join(words), done.stdout[-3000:]))
    return took


def jobs_of(preset):
    # The base presets, that of the tests among them, are in a file of their own.
    tests = {}
    for name in ("CMakePresets.json", os.path.join("cmake", "BasePresets.json")):
        with open(os.path.join(TOP, name), encoding="utf-8") as presets:
            tests.update({entry["name"]: entry for entry in json.load(presets)["testPresets"]})
    while preset in tests:
        jobs = tests[preset].get("execution", {}).get("jobs")
        if jobs:
            return jobs
        preset = tests[preset].get("inherits")
    return 1


def main():
    presets = sys.argv[1:]
    if not presets:
        sys.exit("usage: bench/suite.py PRESET [PRESET...]")
    cpus = sorted(os.sched_getaffinity(0))[:CORES]
    if len(cpus) < CORES:
        print("note: %d cores here, not %d" % (len(cpus), CORES))
    rows = []
    for preset in presets:
        alone, side = [], []
        for round_number in range(ROUNDS):
            # Alternated, so that a machine that slows for a while slows both.
            order = [("alone", ["--parallel", "1"]), ("side", [])]
            if round_number % 2:
                order.reverse()
            for kind, words in order:
                took = timed(["ctest", "--preset", preset, *words], cpus)
                (alone if kind == "alone" else side).append(took)
        rows.append((preset, statistics.median(alone), statistics.median(side), jobs_of(preset)))
    print("| suite | one test at a time | side by side (jobs) | side by side / one at a time | target: at most %.1f |"
          % TARGET)
    print("|---|---|---|---|---|")
    for preset, alone, side, jobs in rows:
        print("| ctest --preset %s | %.1f s | %.1f s (%d) | %.2f | %s |" % (
            preset, alone, side, jobs, side / alone, "met" if side / alone <= TARGET else "missed"))
    print("\nMedians of %d alternated rounds, on %d cores (%s)." % (ROUNDS, len(cpus), ",".join(map(str, cpus))))


if __name__ == "__main__":
    main()
