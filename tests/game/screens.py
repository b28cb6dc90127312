"""What the tests play the game on, as a person sees it, and the wait for
what shows there: a terminal (tmux, on a private server), a virtual display
(Xvfb, with a display number of its own, typed at with xdotool), and the
game's texts as a screen shows them. The Linux desktop tests, the Windows
console tests and the installer's tests all use these.

Everything started here is stopped by its process id.
"""
import contextlib
import os
import shlex
import signal
import subprocess
import tempfile
import time

import player
from player import TIMEOUT, Failure, check

# The texts as a screen shows them: the prompt's trailing blank trimmed.
PROMPT, SMALLER, BIGGER, WIN, LOSS = (
    text.decode().rstrip() for text in (player.PROMPT, player.SMALLER, player.BIGGER,
                                        player.WIN, player.LOSS))
# How long a window or a game must stay put to count as waiting.
STILL = 2


def chances(left):
    """The lines a turn's chances take on a screen."""
    return [(player.CHANCES % left).decode(), ""]


def wait_for(what, description, timeout=TIMEOUT):
    """WHAT()'s first true value, asked again until TIMEOUT runs out."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out after %d s waiting for %s" % (timeout, description))


def exit_status(proc, description):
    """PROC's exit status, once it has ended; a failure if it does not."""
    try:
        return proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not end within %d s" % (description, TIMEOUT)) from None


class Terminal:
    """A tmux session of its own, on a private server, running one command."""
    def __init__(self, command, work):
        self.socket = os.path.join(work, "tmux")
        self.status = os.path.join(work, "status")
        shell = "%s; echo $? > %s" % (shlex.join(command), shlex.quote(self.status))
        # The pane stays after the game ends, so that its last screen can be read.
        self.server = None
        try:
            self.tmux("new-session", "-d", "-x", "120", "-y", "60", shell, ";",
                      "set-option", "-g", "remain-on-exit", "on")
            self.server = int(self.tmux("display-message", "-p", "#{pid}"))
        except BaseException:
            # A server that started but did not answer is stopped by its socket.
            subprocess.run(["tmux", "-f", "/dev/null", "-S", self.socket, "kill-server"],
                           capture_output=True, timeout=TIMEOUT, check=False)
            raise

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

    def ended_with(self):
        """The command's exit status once it has ended, else None."""
        if os.path.exists(self.status):
            with open(self.status) as status:
                return status.read().strip()
        return None

    def stop(self):
        try:
            os.kill(self.server, signal.SIGTERM)
        except ProcessLookupError:
            pass


class Display:
    """A virtual X display of its own: Xvfb picks a free display number.
    It never resets: an X server resets when its last client leaves, and
    under load refuses whoever connects meanwhile, as a terminal started
    right after the wait's last xdotool would be."""
    def __init__(self):
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0",
             "1024x768x24"], pass_fds=(write_end,), stdout=self.log, stderr=self.log)
        os.close(write_end)
        # Stopped on every way out of here, a wait that times out included.
        try:
            with os.fdopen(read_end) as number:
                self.name = ":" + number.readline().strip()
            check(self.name != ":", "Xvfb did not start: %s" % said(self.log))
            # Taken by a client: a display that answers one answers the next.
            wait_for(lambda: self.server.poll() is not None or
                     self.xdotool("getdisplaygeometry", check_status=False),
                     "display %s to answer" % self.name)
            check(self.server.poll() is None, "Xvfb ended: %s" % said(self.log))
        except BaseException:
            self.stop()
            raise

    def xdotool(self, *args, check_status=True):
        run = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                             capture_output=True, text=True, timeout=TIMEOUT)
        if check_status and run.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), run.stderr.strip()))
        return run.stdout.split()

    def window(self, title, visible=False):
        """The first window whose title matches the regular expression TITLE."""
        found = self.xdotool("search", *(["--onlyvisible"] if visible else []), "--name", title,
                             check_status=False)
        return found[0] if found else None

    def press(self, window, *keys):
        """Types into the window as a person would: it has the focus."""
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", "20", *keys)

    @contextlib.contextmanager
    def started(self, command, cwd=None, env=None):
        """COMMAND on this display, what it says kept for said(proc.log);
        stopped if still running at the end."""
        with tempfile.TemporaryFile() as log:
            proc = subprocess.Popen(command, cwd=cwd,
                                    env=dict(env or os.environ, DISPLAY=self.name),
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            proc.log = log
            try:
                yield proc
            finally:
                if proc.poll() is None:
                    proc.kill()
                proc.wait()

    def stop(self):
        self.server.terminate()
        self.server.wait()
        self.log.close()


def said(log):
    """What a program wrote to LOG, a temporary file, as text."""
    log.seek(0)
    return log.read().decode(errors="replace").strip()


def wine_desktop():
    """The pid of the Wine prefix's desktop process, which draws its windows, if one runs."""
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


def wine_display():
    """A new display for a Wine program. A desktop process left by an earlier
    test, off any display, would take the program's window; it ends by
    itself soon after its last program, so this waits for that first."""
    wait_for(lambda: wine_desktop() is None, "the end of an earlier desktop process")
    return Display()
