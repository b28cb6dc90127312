#!/usr/bin/env python3
"""Plays the Windows program on a real console, as a Windows player would,
under Wine (WINEPREFIX set up by the tests' Wine server).

    console_test.py tmux PROGRAM.exe
        `wine PROGRAM.exe` in a terminal of its own (tmux on a private
        server): a binary search that reads the hints from the screen, with
        the prompt on screen before each reply, plays to a win; a game that
        starts with letters plays on to its loss line. Each time the window,
        a console of the game's own, waits for a key press, then status 0.
    console_test.py double-click PROGRAM.exe
        on a virtual display (Xvfb, a display number of its own): the
        program started as Explorer starts it, ten replies of 0 typed into
        its window, which stays open after the loss line until a key press;
        then started from cmd, whose window closes at once at the end.

Everything these tests start is stopped by its process id.
"""
import contextlib
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

import player
from player import TIMEOUT, Failure, check

# The texts as the screen shows them: the prompt's trailing blank trimmed.
PROMPT, SMALLER, BIGGER, WIN, LOSS = (
    text.decode().rstrip() for text in (player.PROMPT, player.SMALLER, player.BIGGER,
                                        player.WIN, player.LOSS))
# How long a window or a game must stay put to count as waiting.
STILL = 2


def wait_for(what, description, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out after %d s waiting for %s" % (timeout, description))


def chances(left):
    return ["Ju keni edhe %d shance" % left, ""]


class Terminal:
    """A tmux session of its own, on a private server, running one command."""
    def __init__(self, command, work):
        self.socket = os.path.join(work, "tmux")
        self.status = os.path.join(work, "status")
        shell = "%s; echo $? > %s" % (shlex.join(command), shlex.quote(self.status))
        # The pane stays after the game ends, so that its last screen can be read.
        self.tmux("new-session", "-d", "-x", "120", "-y", "60", shell, ";",
                  "set-option", "-g", "remain-on-exit", "on")
        self.server = int(self.tmux("display-message", "-p", "#{pid}"))

    def tmux(self, *args):
        # No user configuration: the tests see tmux as it comes.
        run = subprocess.run(["tmux", "-f", "/dev/null", "-S", self.socket, *args], text=True,
                             capture_output=True, timeout=TIMEOUT)
        check(run.returncode == 0, "tmux %s: %s" % (args[0], run.stderr.strip()))
        return run.stdout

    def screen(self):
        lines = [line.rstrip() for line in self.tmux("capture-pane", "-p", "-S", "-").splitlines()
                 if not line.startswith("Pane is dead")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def exit_status(self):
        if os.path.exists(self.status):
            with open(self.status) as status:
                return status.read().strip()
        return None

    def stop(self):
        try:
            os.kill(self.server, signal.SIGTERM)
        except ProcessLookupError:
            pass


def waits_then_ends(terminal):
    time.sleep(STILL)
    check(terminal.exit_status() is None, "the game ended without waiting for a key")
    terminal.keys("x")
    status = wait_for(terminal.exit_status, "the end after a key press")
    check(status == "0", "exit status %s, expected 0" % status)


def answered(screen, replies):
    """The screen, once the game has answered its latest reply: with the win
    line, or with the next prompt."""
    prompts = sum(line.startswith(PROMPT) for line in screen)
    if screen[-1:] == [WIN] or (screen[-1:] == [PROMPT] and prompts == replies + 1):
        return screen
    return None


def binary_search_on_screen(terminal):
    expected = [PROMPT]
    wait_for(lambda: terminal.screen() == expected, "the first prompt")
    low, high = 1, 100
    for reply in range(1, 8):
        guess = (low + high) // 2
        terminal.keys(str(guess), "Enter")
        screen = wait_for(lambda: answered(terminal.screen(), reply), "the answer to %d" % guess)
        expected[-1] = "%s %d" % (PROMPT, guess)
        if screen[-1] == WIN:
            check(screen == expected + [WIN], "screen differs:\n%s" % "\n".join(screen))
            print("won with %d after %d replies" % (guess, reply))
            return
        hint = screen[len(expected)]
        expected += [hint] + chances(10 - reply) + [PROMPT]
        check(screen == expected, "screen differs:\n%s" % "\n".join(screen))
        if hint == SMALLER:
            high = guess - 1
        else:
            check(hint == BIGGER, "no hint after %d: %r" % (guess, hint))
            low = guess + 1
    raise Failure("binary search did not win within 7 replies")


def letters_first(terminal):
    wait_for(lambda: terminal.screen() == [PROMPT], "the first prompt")
    # A key typed ahead, with the reply, must not end the wait at the ending.
    terminal.keys("abc", "Enter", "x")
    # Nothing is read after the letters, so each later answer follows its prompt.
    expected = ["%s abc" % PROMPT, BIGGER] + chances(9)
    for left in range(8, 0, -1):
        expected += ["%s %s" % (PROMPT, BIGGER)] + chances(left)
    expected += ["%s %s" % (PROMPT, LOSS)]
    wait_for(lambda: terminal.screen()[-1:] == [expected[-1]], "the loss line")
    screen = terminal.screen()
    check(screen == expected, "screen differs:\n%s" % "\n".join(screen))
    print("letters first: lost after ten turns")


def tmux(program):
    for game in (binary_search_on_screen, letters_first):
        with tempfile.TemporaryDirectory() as work:
            terminal = Terminal(["wine", program], work)
            try:
                game(terminal)
                waits_then_ends(terminal)
            finally:
                terminal.stop()


class Display:
    """A virtual X display of its own: Xvfb picks a free display number."""
    def __init__(self):
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
             "1024x768x24"], pass_fds=(write_end,), stdout=self.log, stderr=self.log)
        os.close(write_end)
        with os.fdopen(read_end) as number:
            self.name = ":" + number.readline().strip()
        check(self.name != ":", "Xvfb did not start: %s" % self.said())
        # Taken by a client: a display that answers one answers the next.
        wait_for(lambda: self.server.poll() is not None or
                 self.xdotool("getdisplaygeometry", check_status=False),
                 "display %s to answer" % self.name)
        check(self.server.poll() is None, "Xvfb ended: %s" % self.said())

    def said(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace").strip()

    def xdotool(self, *args, check_status=True):
        run = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                             capture_output=True, text=True, timeout=TIMEOUT)
        if check_status and run.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), run.stderr.strip()))
        return run.stdout.split()

    def window(self, title):
        found = self.xdotool("search", "--name", title, check_status=False)
        return found[0] if found else None

    def press(self, window, *keys):
        """Types into the window as a person would: it has the focus."""
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", "20", *keys)

    def stop(self):
        self.server.terminate()
        self.server.wait()
        self.log.close()


@contextlib.contextmanager
def started(display, command, cwd):
    """`wine start /wait COMMAND` on the display; stopped if still running at the end."""
    game = subprocess.Popen(["wine", "start", "/wait", *command], cwd=cwd,
                            env=dict(os.environ, DISPLAY=display.name),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        yield game
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


def ended(proc):
    try:
        return proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the game did not end within %d s" % TIMEOUT) from None


def desktop_of_prefix():
    """The pid of the prefix's desktop process, which draws its windows, if one runs."""
    prefix = ("WINEPREFIX=%s" % os.environ.get("WINEPREFIX", "")).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline, \
                    open("/proc/%s/environ" % pid, "rb") as environ:
                if b"explorer.exe" in cmdline.read() and prefix in environ.read().split(b"\0"):
                    return int(pid)
        except OSError:
            continue
    return None


def double_click(program):
    # A desktop process left by an earlier test, off any display, would take
    # the game's window; it ends by itself soon after its last program.
    wait_for(lambda: desktop_of_prefix() is None, "the end of an earlier desktop process")
    display = Display()
    folder, name = os.path.split(os.path.abspath(program))
    try:
        # As Explorer starts it: a console window of the game's own.
        with started(display, ["/unix", os.path.join(folder, name)], folder) as game:
            title = r"\\%s$" % name.replace(".", r"\.")
            window = wait_for(lambda: display.window(title), "the game's window")
            display.press(window, *["0", "Return"] * 10)
            time.sleep(STILL)
            check(game.poll() is None and display.window(title) == window,
                  "the window closed at the ending, before a key press")
            display.press(window, "x")
            status = ended(game)
            check(status == 0, "exit status %d, expected 0" % status)
            check(display.window(title) is None, "the window is still open after the key press")
            print("double-clicked: the window waited for a key, then closed; status 0")

        # From cmd, which shares its console: the window closes at the end.
        with started(display, ["cmd", "/c", name], folder) as game:
            cmd_title = r"\\cmd\.exe$"
            window = wait_for(lambda: display.window(cmd_title), "cmd's window")
            display.press(window, *["0", "Return"] * 10)
            status = ended(game)
            check(status == 0, "exit status %d, expected 0" % status)
            check(display.window(cmd_title) is None, "cmd's window is still open at the end")
            print("started from cmd: the window closed at the end; status 0")
    finally:
        display.stop()


SCENARIOS = {"tmux": tmux, "double-click": double_click}


def main():
    scenario, program = sys.argv[1:3]
    return player.report(SCENARIOS[scenario], program)


if __name__ == "__main__":
    sys.exit(main())
