#!/usr/bin/env python3
"""Runs every benchmark of the game and prints one Markdown table.

    bench/run.py BUILD_DIR [SITE]     (make bench)

- a whole ten-turn game fed from a file, against `cat` of the same file,
  timed by hyperfine in alternated rounds;
- a reply of 100 million digits, and one of 100 million blanks before a
  number, against scanf_once (one scanf("%d") of the C runtime) and against
  `cat` of the same file, the floor of any program that reads it: CPU time
  (user and system) and wall time of each run from the process's own
  accounting (wait4), in alternated rounds, and the peak resident set by
  /usr/bin/time -v (a child of Python's would count Python's own);
- the same two replies to the Windows program under Wine, against
  scanf_once built by MinGW-w64, when build-windows/ holds the program;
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
import shutil
import tempfile
import time

ROUNDS = 30          # alternated hyperfine rounds for the game against cat
RUNS_PER_ROUND = 10
LONG = 100_000_000   # bytes in a long reply
LONG_ROUNDS = 9      # alternated rounds of each long reply
WINE_ROUNDS = 5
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


def run_once(command, stdin_path):
    """CPU seconds (user and system) and wall seconds of one run of COMMAND
    (a list) with STDIN_PATH as its standard input."""
    with open(stdin_path, "rb") as stdin:
        started = time.perf_counter()
        proc = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - started
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("%s exited with %d" % (" ".join(command), proc.returncode))
    return usage.ru_utime + usage.ru_stime, wall


def peak_rss(command, stdin_path):
    """Largest peak resident set, in bytes, over three runs of COMMAND."""
    peaks = []
    for _ in range(3):
        with open(stdin_path, "rb") as stdin:
            run = subprocess.run(["/usr/bin/time", "-v", *command], stdin=stdin,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True, check=True)
        for line in run.stderr.splitlines():
            if "Maximum resident set size" in line:
                peaks.append(int(line.split(":")[1]) * 1024)
    return max(peaks)


def alternated(commands, stdin_path, rounds):
    """Medians of CPU time and of wall time of each command, over ROUNDS
    rounds in which each command goes first in turn."""
    results = [[] for _ in commands]
    for round_ in range(rounds):
        for offset in range(len(commands)):
            index = (round_ + offset) % len(commands)
            results[index].append(run_once(commands[index], stdin_path))
    return [(statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
            for runs in results]


# Each made only while it is written out.
LONG_REPLIES = (("100 million digits", lambda: b"7" * LONG + b"\n"),
                ("100 million blanks, then 1", lambda: (b" \n\t" * (LONG // 3 + 1))[:LONG] + b"1\n"))


def write_reply(path, content):
    with open(path, "wb") as out:
        out.write(content())
        # On disk before timing starts: the kernel's write-back of 100 MB
        # would otherwise land in the first runs of whichever goes first.
        out.flush()
        os.fsync(out.fileno())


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
    path = os.path.join(work, "long-reply")
    for name, content in LONG_REPLIES:
        write_reply(path, content)
        times = alternated([[game], [comparator], ["cat"]], path, LONG_ROUNDS)
        rows.append((name, times, peak_rss([game], path), peak_rss([comparator], path)))
    os.remove(path)
    return rows


def wine_long_replies(windows_game, build, work):
    """The Windows program under Wine against MinGW-w64's scanf_once, in a
    throwaway prefix kept warm by one Wine server: wall time, which Wine's
    start-up is part of."""
    compiler = shutil.which("x86_64-w64-mingw32-g++-posix")
    if not (os.path.exists(windows_game) and compiler and shutil.which("wine")):
        return None
    here = os.path.dirname(os.path.abspath(__file__))
    comparator = os.path.join(build, "scanf_once.exe")
    subprocess.run([compiler, "-O2", "-static", "-o", comparator, os.path.join(here, "scanf_once.cpp")],
                   check=True)
    prefix = os.path.join(work, "wineprefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run(["wineboot", "--init"], env=env, check=True, capture_output=True)
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    server = subprocess.Popen(["wineserver", "-p", "-f"], env=env)
    saved = dict(os.environ)
    os.environ.update(env)  # for the runs, which take this process's environment
    try:
        rows = []
        path = os.path.join(work, "long-reply")
        for name, content in LONG_REPLIES:
            write_reply(path, content)
            rows.append((name, alternated([["wine", windows_game], ["wine", comparator]], path, WINE_ROUNDS)))
        os.remove(path)
        return rows
    finally:
        os.environ.clear()
        os.environ.update(saved)
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        server.wait()


def reader(reader_bench):
    run = subprocess.run([reader_bench, "--benchmark_format=json"], check=True,
                         capture_output=True, text=True)
    return [(b["name"], b["bytes_per_second"]) for b in json.loads(run.stdout)["benchmarks"]]


def web_start(site):
    here = os.path.dirname(os.path.abspath(__file__))
    run = subprocess.run(["node", os.path.join(here, "web_bench.mjs"), site, str(WEB_ROUNDS)],
                         check=True, capture_output=True, text=True)
    return json.loads(run.stdout)


def processor():
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown processor"


def machine():
    model = processor()
    compiler = subprocess.run(["c++", "--version"], capture_output=True,
                              text=True).stdout.splitlines()[0]
    return "%d cores, %s, %s, %s" % (os.cpu_count(), model, platform.system(), compiler)


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    site = sys.argv[2] if len(sys.argv) > 2 else "build-web/site"
    game = os.path.abspath(os.path.join(build, "gjeje"))
    windows_game = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else "build-windows/gjeje.exe")
    comparator = os.path.abspath(os.path.join(build, "scanf_once"))
    reader_bench = os.path.abspath(os.path.join(build, "reader_bench"))
    with tempfile.TemporaryDirectory() as work:
        ratio = game_against_cat(game, work)
        longs = long_replies(game, comparator, work)
        wine = wine_long_replies(windows_game, os.path.abspath(build), work)
    speeds = reader(reader_bench)
    web = web_start(site)

    print("Machine: %s" % machine())
    print()
    print("| Benchmark | gjeje | comparator | ratio | target | |")
    print("|---|---|---|---|---|---|")
    print("| ten-turn game from a file, against `cat` (median of %d alternated rounds) | | | "
          "%.2f | at most 1.1 | %s |" % (ROUNDS, ratio, verdict(ratio <= 1.1)))
    for name, ((game_cpu, game_wall), (scanf_cpu, scanf_wall), (cat_cpu, cat_wall)), game_peak, \
            scanf_peak in longs:
        ratio = game_cpu / scanf_cpu
        print("| %s: CPU time (user + system), against scanf(\"%%d\"); `cat`: %.0f ms | %.0f ms | "
              "%.0f ms | %.3f | at most 0.1 | %s |" % (name, cat_cpu * 1000, game_cpu * 1000,
                                                      scanf_cpu * 1000, ratio, verdict(ratio <= 0.1)))
        print("| %s: wall time, against scanf(\"%%d\"); `cat`: %.0f ms | %.0f ms | %.0f ms | %.3f | | |"
              % (name, cat_wall * 1000, game_wall * 1000, scanf_wall * 1000, game_wall / scanf_wall))
        print("| %s: peak resident set | %.1f MiB | %.1f MiB | | at most 8 MiB | %s |"
              % (name, game_peak / MIB, scanf_peak / MIB, verdict(game_peak <= 8 * MIB)))
    if wine is None:
        print("| the Windows program under Wine: not run (make windows first) | | | | | |")
    for name, ((_, game_wall), (_, scanf_wall)) in wine or []:
        print("| %s, the Windows program under Wine, against MinGW-w64's scanf(\"%%d\") under Wine: "
              "wall time (median of %d alternated rounds) | %.0f ms | %.0f ms | %.2f | | |"
              % (name, WINE_ROUNDS, game_wall * 1000, scanf_wall * 1000, game_wall / scanf_wall))
    for name, speed in speeds:
        print("| reader, in memory: `%s` | %.0f MB/s | | | | |" % (name, speed / 1e6))
    print("| the page from file:// in Chromium: navigation to the first prompt on screen, "
          "against a blank page (median of %d alternated rounds) | %.0f ms | %.0f ms | %.2f | "
          "at most 1.5 | %s |" % (web["rounds"], web["game"], web["blank"], web["ratio"],
                                  verdict(web["ratio"] <= 1.5)))


if __name__ == "__main__":
    main()
