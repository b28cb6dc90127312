#!/usr/bin/env python3
"""Plays the Linux program as a desktop player meets it: from the menu, in
a terminal window of its own that must keep the ending on screen until a
key, and typed at a shell prompt, where it must end at once.

    desktop_test.py menu BUILD_DIR
        installs the build into a throwaway folder and, on a virtual display
        of its own (Xvfb), runs the installed menu entry's Exec in xterm as
        a launcher does; ten replies of 0 typed with xdotool lose, the
        window is still there 2 s later, one key closes it, status 0
    desktop_test.py shell -- COMMAND...
        a shell prompt in tmux, on a private server: the game played there
        hands the prompt back right after the loss line, no key pressed
    desktop_test.py wait -- COMMAND...
        the game leading its own session on a terminal (a pty): the wait
        for a key is not skipped by keys typed ahead, Ctrl+C and Ctrl+D end
        it as any key does, and the terminal's settings (stty -g) are the
        same afterwards as before the game

Everything these tests start is stopped by its process id.
"""
import fcntl
import os
import pty
import select
import shlex
import subprocess
import sys
import tempfile
import termios
import time

import player
from screens import (BIGGER, LOSS, PROMPT, STILL, Display, Terminal, chances, exit_status, said,
                     wait_for)
from player import Failure, check


def installed_entry(build, dest):
    """Installs BUILD into DEST, as a package would; the entry's Exec, as words."""
    subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, DESTDIR=dest))
    with open(os.path.join(dest, "usr/share/applications/gjeje.desktop"), encoding="utf-8") as f:
        keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(keys.get("Terminal") == "true", "the entry does not ask for a terminal")
    # A launcher drops the field codes (%f, %u, ...) that it has nothing for.
    return [word for word in shlex.split(keys["Exec"]) if not word.startswith("%")]


def menu(build):
    with tempfile.TemporaryDirectory() as work:
        command = installed_entry(build, os.path.join(work, "root"))
        log = os.path.join(work, "xterm.log")
        env = dict(os.environ, PATH="%s/root/usr/bin:%s" % (work, os.environ["PATH"]))
        display = Display()
        # Mapped and titled after the program, as xterm -e titles it.
        title = "^gjeje$"

        def shown():
            with open(log, "rb") as f:
                return f.read()
        # A Terminal=true entry, as launchers run it: a terminal emulator
        # whose only program is the Exec; -l logs what the window shows.
        try:
            with display.started(["xterm", "-l", "-lf", log, "-e", *command], env=env) as terminal:
                window = wait_for(lambda: display.window(title, visible=True) or
                                  terminal.poll() is not None, "the game's window")
                check(terminal.poll() is None, "xterm ended at once, status %s: %r" %
                      (terminal.returncode, said(terminal.log)))
                display.press(window, *["0", "Return"] * 10)
                wait_for(lambda: shown().endswith(player.LOSS + b"\r\n"), "the loss line")
                time.sleep(STILL)
                check(terminal.poll() is None and display.window(title, visible=True) == window,
                      "the window closed at the ending, before a key press")
                check(shown().endswith(player.LOSS + b"\r\n"), "the game wrote more after its ending")
                display.press(window, "x")
                status = exit_status(terminal, "the window, after a key press,")
                check(status == 0, "xterm's exit status %d, expected 0" % status)
                print("from the menu: the window kept the loss line until a key; status 0")
        finally:
            display.stop()


def shell(command):
    with tempfile.TemporaryDirectory() as work:
        # A plain shell with a known prompt and no start-up files.
        terminal = Terminal(["env", "-i", "PATH=/usr/bin:/bin", "PS1=$ ", "sh"], work)
        try:
            wait_for(lambda: terminal.screen() == ["$"], "the shell's prompt")
            typed = shlex.join(command)
            terminal.keys(typed, "Enter")
            expected = ["$ " + typed, PROMPT]
            wait_for(lambda: terminal.screen() == expected, "the game's first prompt")
            for left in range(9, -1, -1):
                terminal.keys("0", "Enter")
                expected[-1] = "%s 0" % PROMPT
                expected += [BIGGER] + chances(left) + [PROMPT] if left else [LOSS, "$"]
                # The last turn must give the shell back with no key pressed.
                wait_for(lambda: terminal.screen() == expected,
                         "the answer with %d chances left:\n%s" % (left, "\n".join(expected)))
            print("at a shell prompt: the prompt came back right after the loss line")
        finally:
            terminal.stop()


def settings(follower):
    """The terminal's settings, as `stty -g` prints them."""
    return subprocess.run(["stty", "-g"], stdin=follower, capture_output=True, text=True,
                          check=True).stdout.strip()


def wait_ended_by(command, typed_ahead, key):
    """Plays ten zeros on a terminal that the game leads, with TYPED_AHEAD
    sent along; then KEY during the wait must end the game."""
    leader, follower = pty.openpty()
    before = settings(follower)

    def own_terminal():
        # The terminal becomes the controlling one of the game's new session,
        # as a terminal emulator sets it up for the program it runs.
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    # preexec_fn runs after the new session is made.
    game = subprocess.Popen(command, stdin=follower, stdout=follower, stderr=subprocess.PIPE,
                            start_new_session=True, preexec_fn=own_terminal)
    shown = b""
    try:
        os.write(leader, b"0\r" * 10 + typed_ahead)
        while not shown.endswith(player.LOSS + b"\r\n"):
            wait_for(lambda: fd_ready(leader), "the loss line; shown so far: %r" % shown)
            shown += os.read(leader, 4096)
        # The wait's own mode: the terminal's settings change once it begins.
        wait_for(lambda: game.poll() is not None or settings(follower) != before,
                 "the wait's terminal mode")
        time.sleep(STILL)
        check(game.poll() is None, "the game ended without waiting for a key")
        os.write(leader, key)
        status = exit_status(game, "the game, after the key %r," % key)
        check(status == 0, "exit status %d after the key %r, expected 0" % (status, key))
        check(not fd_ready(leader), "the game wrote after its ending")
        after = settings(follower)
        check(after == before, "the terminal's settings changed:\n%s\n%s" % (before, after))
        check(game.stderr.read() == b"", "standard error was not empty")
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
        game.stderr.close()
        os.close(leader)
        os.close(follower)


def fd_ready(fd):
    return bool(select.select([fd], [], [], 0)[0])


def wait(command):
    for typed_ahead, key, name in ((b"x", b"y", "a key, with a key typed ahead"),
                                   (b"", b"\x03", "Ctrl+C"), (b"", b"\x04", "Ctrl+D")):
        try:
            wait_ended_by(command, typed_ahead, key)
        except Failure as failure:
            raise Failure("%s: %s" % (name, failure)) from None
        print("on a terminal of its own: the ending waited; %s ended it, settings restored" % name)


SCENARIOS = {"menu": menu, "shell": shell, "wait": wait}
# What each scenario runs beyond what every system has (stty), named as in
# tools/apt-packages.
NEEDS = {"menu": ["Xvfb", "xterm", "xdotool"], "shell": ["tmux"], "wait": []}
NEED_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "need.sh")


def main():
    scenario, *arguments = sys.argv[1:]
    found = subprocess.run(["sh", NEED_SH, "desktop.%s" % scenario, *NEEDS[scenario]], capture_output=True, text=True)
    if found.returncode != 0:
        print("FAIL: %s" % found.stderr.strip(), file=sys.stderr)
        return 1
    if scenario == "menu":
        return player.report(menu, *arguments)
    separator, *command = arguments
    assert separator == "--" and command, __doc__
    return player.report(SCENARIOS[scenario], command)


if __name__ == "__main__":
    sys.exit(main())
