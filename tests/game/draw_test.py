#!/usr/bin/env python3
"""Plays the built gjeje against known draws: tests/game/draw_shim.cpp, preloaded,
stands in for the C library's clock and generator and records their calls.
Each game must seed once from the clock, draw once, and find its secret at
rand() % 100 + 1: the first reply, that number, wins at once.

    draw_test.py SHIM -- COMMAND...
    draw_test.py linked -- COMMAND...

The second form plays a static program with the stand-in linked into it,
as nothing can be preloaded there.
"""
import os
import subprocess
import sys
import tempfile

from player import PROMPT, WIN, Failure, finish

# The clock's time, the generator's value, and the secret that follows.
DRAWS = [
    (1765900800, 41, 42),
    (1000000000, 0, 1),
    (2000000000, 99, 100),
    (1234567890, 2147483647, 48),  # RAND_MAX of the GNU C library
]


def play(shim, command, now, value, secret):
    with tempfile.TemporaryDirectory() as work:
        calls_path = os.path.join(work, "calls")
        env = dict(os.environ, GJEJE_SHIM_TIME=str(now), GJEJE_SHIM_RAND=str(value),
                   GJEJE_SHIM_CALLS=calls_path)
        if shim != "linked":
            env["LD_PRELOAD"] = shim
        proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        out = finish(proc, b"%d\n" % secret)
        if not os.path.exists(calls_path):
            raise Failure("no call recorded: the stand-in was not preloaded or linked")
        with open(calls_path) as calls_file:
            calls = calls_file.read().splitlines()
    expected_calls = ["time %d" % now, "srand %d" % now, "rand %d" % value]
    if calls != expected_calls:
        raise Failure("calls %r, expected %r" % (calls, expected_calls))
    if out != PROMPT + WIN + b"\n":
        raise Failure("a first reply of %d did not win: %r" % (secret, out))


def main():
    shim, separator, *command = sys.argv[1:]
    assert separator == "--" and command, __doc__
    failed = 0
    for now, value, secret in DRAWS:
        try:
            play(shim, command, now, value, secret)
            print("time %d, rand %d: secret %d" % (now, value, secret))
        except Failure as failure:
            print("FAIL: time %d, rand %d: %s" % (now, value, failure), file=sys.stderr)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
