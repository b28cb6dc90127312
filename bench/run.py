#!/usr/bin/env python3
"""Runs every benchmark of the game and prints one Markdown table.

    bench/run.py BUILD_DIR [SITE]     (make bench)

- a whole ten-turn game fed from a file, against `cat` of the same file,
  timed by hyperfine in alternated rounds;
- a reply of 100 million digits, and one of 100 million blanks before a
  number, against scanf_once (one scanf("%d") of the C runtime): time by
  hyperfine, peak resident set by /usr/bin/time -v;
- the reader on in-memory replies (Google Benchmark), in bytes per second;
- the web page in SITE (build-web/site), from file:// in Chromium: the time
  from navigation to the first prompt on screen, against a blank page from
  the same folder, in alternated rounds (bench/web_bench.mjs).
"""
import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile

ROUNDS = 30          # alternated hyperfine rounds for the game against cat
RUNS_PER_ROUND = 10
LONG = 100_000_000   # bytes in a long reply
MIB = 1024 * 1024
WEB_ROUNDS = 40      # alternated page loads, the game's and a blank page's


def hyperfine(commands, runs, warmup):
    """Median wall time in seconds of each shell command."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        # Its warnings about short commands are expected here: the rounds and
        # the medians are what makes the figures hold.
        run = subprocess.run(["hyperfine", "--style", "none", "--runs", str(runs), "--warmup",
                              str(warmup), "--export-json", export.name, *commands],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit("hyperfine failed:\n" + run.stderr)
        results = json.load(export)["results"]
    return [result["median"] for result in results]


def peak_rss(command, stdin_path):
    """Largest peak resident set, in bytes, over three runs of `command`."""
    peaks = []
    for _ in range(3):
        with open(stdin_path, "rb") as stdin:
            run = subprocess.run(["/usr/bin/time", "-v", command], stdin=stdin,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True, check=True)
        for line in run.stderr.splitlines():
            if "Maximum resident set size" in line:
                peaks.append(int(line.split(":")[1]) * 1024)
    return max(peaks)


def game_against_cat(game, work):
    replies = os.path.join(work, "ten-replies.txt")
    with open(replies, "w") as out:
        out.write("0\n" * 10)  # 0 is always too small: ten full turns
    play = "%s < %s" % (game, replies)
    cat = "cat %s" % replies
    ratios = []
    for round_ in range(ROUNDS):
        if round_ % 2 == 0:
            game_time, cat_time = hyperfine([play, cat], RUNS_PER_ROUND, 3)
        else:
            cat_time, game_time = hyperfine([cat, play], RUNS_PER_ROUND, 3)
        ratios.append(game_time / cat_time)
    return statistics.median(ratios)


def long_replies(game, comparator, work):
    rows = []
    for name, content in (("100 million digits", b"7" * LONG + b"\n"),
                          ("100 million blanks, then 42", b" " * LONG + b"42\n")):
        path = os.path.join(work, "long-reply")
        with open(path, "wb") as out:
            out.write(content)
            # On disk before timing starts: the kernel's write-back of 100 MB
            # would otherwise land in the first runs of whichever goes first.
            out.flush()
            os.fsync(out.fileno())
        game_time, comparator_time = hyperfine(
            ["%s < %s" % (game, path), "%s < %s" % (comparator, path)], 10, 3)
        rows.append((name, game_time, comparator_time, peak_rss(game, path),
                     peak_rss(comparator, path)))
        os.remove(path)
    return rows


def reader(reader_bench):
    run = subprocess.run([reader_bench, "--benchmark_format=json"], check=True,
                         capture_output=True, text=True)
    return [(b["name"], b["bytes_per_second"]) for b in json.loads(run.stdout)["benchmarks"]]


def web_start(site):
    here = os.path.dirname(os.path.abspath(__file__))
    run = subprocess.run(["node", os.path.join(here, "web_bench.mjs"), site, str(WEB_ROUNDS)],
                         check=True, capture_output=True, text=True)
    return json.loads(run.stdout)


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    compiler = subprocess.run(["c++", "--version"], capture_output=True,
                              text=True).stdout.splitlines()[0]
    return "%d cores, %s, %s, %s" % (os.cpu_count(), model, platform.system(), compiler)


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    site = sys.argv[2] if len(sys.argv) > 2 else "build-web/site"
    game = os.path.abspath(os.path.join(build, "gjeje"))
    comparator = os.path.abspath(os.path.join(build, "scanf_once"))
    reader_bench = os.path.abspath(os.path.join(build, "reader_bench"))
    with tempfile.TemporaryDirectory() as work:
        ratio = game_against_cat(game, work)
        longs = long_replies(game, comparator, work)
    speeds = reader(reader_bench)
    web = web_start(site)

    print("Machine: %s" % machine())
    print()
    print("| Benchmark | gjeje | comparator | ratio | target | |")
    print("|---|---|---|---|---|---|")
    print("| ten-turn game from a file, against `cat` (median of %d alternated rounds) | | | "
          "%.2f | at most 1.1 | %s |" % (ROUNDS, ratio, verdict(ratio <= 1.1)))
    for name, game_time, comparator_time, game_peak, comparator_peak in longs:
        time_ratio = game_time / comparator_time
        print("| %s: time, against scanf(\"%%d\") | %.0f ms | %.0f ms | %.2f | at most 1, aim 0.5 "
              "| %s |" % (name, game_time * 1000, comparator_time * 1000, time_ratio,
                          verdict(time_ratio <= 1.0)))
        print("| %s: peak resident set | %.1f MiB | %.1f MiB | | at most 8 MiB | %s |"
              % (name, game_peak / MIB, comparator_peak / MIB, verdict(game_peak <= 8 * MIB)))
    for name, speed in speeds:
        print("| reader, in memory: `%s` | %.0f MB/s | | | | |" % (name, speed / 1e6))
    print("| the page from file:// in Chromium: navigation to the first prompt on screen, "
          "against a blank page (median of %d alternated rounds) | %.0f ms | %.0f ms | %.2f | "
          "at most 1.5 | %s |" % (web["rounds"], web["game"], web["blank"], web["ratio"],
                                  verdict(web["ratio"] <= 1.5)))


if __name__ == "__main__":
    main()
