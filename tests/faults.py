"""What the Python tests share: `check`, which says a fault in one FAIL
line and counts it in `failures`, so that a test goes on to its other
checks, and `finish`, which ends it: with status 1 if there was any fault,
otherwise with its one line of what held."""

import sys

failures = []


def check(condition, message):
    """CONDITION, and a fault named MESSAGE where it is false."""
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


def finish(held):
    """The test's end: status 1 after any fault, otherwise HELD, said."""
    if failures:
        sys.exit(1)
    print(held)
