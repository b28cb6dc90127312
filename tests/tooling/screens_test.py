"""The helpers that start a server stop it on every way out: a display whose
first answer never comes, and a terminal whose server does not answer,
leave no Xvfb and no tmux server behind. A display is not reset between
its clients (a reset refuses a client that connects meanwhile): the
pointer stays where the last client left it, not the screen's centre.
    python3 tests/tooling/screens_test.py
"""
import os
import sys
import tempfile

# The helpers it tests live with the game's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
import player  # noqa: E402
import screens  # noqa: E402


def never(*_args, **_kwargs):
    raise player.Failure("timed out (as this test has it)")


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A child that has ended but not been waited for is gone too.
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().split(")")[-1].split()[0] != "Z"


def display_kept():
    """What is wrong with a display's state after its only client has left."""
    display = screens.Display()
    try:
        display.xdotool("mousemove", "7", "9")
        # A reset puts the pointer back in the middle of the screen.
        where = display.xdotool("getmouselocation")[:2]
        if where != ["x:7", "y:9"]:
            return ["the display was reset when its last client left: the pointer at %s, not 7 9"
                    % " ".join(where)]
        return []
    finally:
        display.stop()


def main():
    failures = display_kept()
    started = []
    real_popen = screens.subprocess.Popen

    def recorded(*args, **kwargs):
        proc = real_popen(*args, **kwargs)
        started.append(proc.pid)
        return proc

    screens.subprocess.Popen = recorded
    screens.wait_for = never
    try:
        screens.Display()
        failures.append("Display() did not fail when its display never answered")
    except player.Failure:
        pass
    failures += ["Xvfb (pid %d) still runs after Display() failed" % pid for pid in started if alive(pid)]

    real_tmux = screens.Terminal.tmux

    def unanswered(self, *args):
        if args[0] == "display-message":
            raise player.Failure("no answer (as this test has it)")
        return real_tmux(self, *args)

    screens.Terminal.tmux = unanswered
    with tempfile.TemporaryDirectory() as work:
        try:
            screens.Terminal(["sleep", "60"], work)
            failures.append("Terminal() did not fail when its server did not answer")
        except player.Failure:
            pass
        socket = os.path.join(work, "tmux")
        listed = screens.subprocess.run(["tmux", "-S", socket, "list-sessions"], capture_output=True)
        if listed.returncode == 0:
            failures.append("a tmux server still runs after Terminal() failed")
            screens.subprocess.run(["tmux", "-S", socket, "kill-server"], check=False)
    for failure in failures:
        print("FAIL: %s" % failure)
    if not failures:
        print("a display keeps its state between clients; a display and a terminal that fail"
              " to start leave nothing running")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
