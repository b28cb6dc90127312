"""What the Python tests of the release share: `check`, which says a fault
in one FAIL line and counts it in `failures`, so that a test goes on to its
other checks and ends with status 1 if there was any."""

failures = []


def check(condition, message):
    """CONDITION, and a fault named MESSAGE where it is false."""
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition
