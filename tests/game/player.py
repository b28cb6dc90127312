#!/usr/bin/env python3
"""Drives the built gjeje through pipes, as a player or a script would.

    player.py SCENARIO [--newline lf|crlf] -- COMMAND...

binary-search  waits for each prompt before it answers and finds the secret
               without knowing it; the whole exchange is checked byte for byte
terminal       the same player on a terminal (a pty), typing as a person does:
               the prompt must be on screen before each read, the typed
               replies are echoed, and line ends are the terminal's CR LF
terminal-end   on a terminal, Ctrl+D once at the first prompt: the game takes
               it as the end of its input, for good, and plays every turn to
               the loss line without waiting for another key
ten-zeros      replies 0 ten times and compares the whole transcript
stdout-gone    plays with standard output unusable and expects status 0

Every scenario also expects exit status 0 and nothing on standard error.
A missing flush shows as a timeout, never as a hang.
"""
import argparse
import errno
import json
import os
import pty
import select
import subprocess
import sys
import time

# The game's texts from the tests' own copy, each without its line end.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "texts.json"), encoding="utf-8") as copy:
    TEXTS = {name: text if isinstance(text, str) else "%d".join(text) for name, text in json.load(copy)["game"].items()}
PROMPT, SMALLER, BIGGER, WIN, LOSS = (TEXTS[name].encode("ascii") for name in ("prompt", "smaller", "bigger", "win", "loss"))
# The chances line, with %d for the number left.
CHANCES = TEXTS["chances"].encode("ascii")
# Generous, for a program started through Wine on a loaded machine.
TIMEOUT = 30


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def chances(left, nl):
    return CHANCES % left + nl + nl


def read_answer(fd, deadline):
    """Reads until the output so far ends with a prompt, or the program closes it."""
    data = b""
    while not data.endswith(PROMPT):
        remaining = deadline - time.monotonic()
        ready, _, _ = select.select([fd], [], [], max(remaining, 0))
        check(ready, "no prompt or ending within %d s; output so far: %r" % (TIMEOUT, data))
        try:
            chunk = os.read(fd, 4096)
        except OSError as error:  # a pty whose other end has closed
            if error.errno != errno.EIO:
                raise
            chunk = b""
        if not chunk:
            return data, True
        data += chunk
    return data, False


def finish(proc, stdin_data=None):
    try:
        out, err = proc.communicate(stdin_data, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise Failure("the program did not end within %d s" % TIMEOUT)
    check(proc.returncode == 0, "exit status %d, expected 0" % proc.returncode)
    check(err == b"", "standard error was not empty: %r" % err)
    return out


class Pipes:
    """The game's standard input and output as pipes: what a script sees."""
    def __init__(self, command, nl):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.output = self.proc.stdout.fileno()
        self.nl = nl

    def type_reply(self, reply):
        """Sends a reply; returns what the screen shows of it (nothing, on a pipe)."""
        self.proc.stdin.write(reply + self.nl)
        self.proc.stdin.flush()
        return b""

    def close(self):
        self.proc.stdin.close()


class Pty:
    """The game on a terminal of its own (a pty), as a person plays it: Enter
    sends a carriage return, the terminal echoes each reply, and line ends on
    screen are CR LF."""
    def __init__(self, command, _nl):
        self.output, follower = pty.openpty()
        self.proc = subprocess.Popen(command, stdin=follower, stdout=follower,
                                     stderr=subprocess.PIPE, start_new_session=True)
        os.close(follower)
        self.nl = b"\r\n"

    def type_reply(self, reply):
        os.write(self.output, reply + b"\r")
        return reply + b"\r\n"

    def close(self):
        os.close(self.output)


def binary_search(command, nl, session_type=Pipes):
    session = session_type(command, nl)
    nl = session.nl
    try:
        answer, ended = read_answer(session.output, time.monotonic() + TIMEOUT)
        check(answer == PROMPT and not ended, "expected the first prompt, got %r" % answer)
        low, high = 1, 100
        for reply in range(1, 8):
            guess = (low + high) // 2
            echo = session.type_reply(b"%d" % guess)
            answer, ended = read_answer(session.output, time.monotonic() + TIMEOUT)
            if answer == echo + WIN + nl:
                check(ended, "output went on after the win line")
                finish(session.proc)
                print("won with %d after %d replies" % (guess, reply))
                return
            if answer == echo + SMALLER + nl + chances(10 - reply, nl) + PROMPT:
                high = guess - 1
            elif answer == echo + BIGGER + nl + chances(10 - reply, nl) + PROMPT:
                low = guess + 1
            else:
                raise Failure("unexpected answer to %d: %r" % (guess, answer))
            check(low <= high, "the hints contradict each other")
        raise Failure("binary search did not win within 7 replies")
    finally:
        if session.proc.poll() is None:
            session.proc.kill()
            session.proc.wait()
        session.close()


def terminal(command, nl):
    binary_search(command, nl, Pty)


def terminal_end(command, _nl):
    session = Pty(command, None)
    try:
        answer, ended = read_answer(session.output, time.monotonic() + TIMEOUT)
        check(answer == PROMPT and not ended, "expected the first prompt, got %r" % answer)
        os.write(session.output, b"\x04")  # the terminal's end of input, at once
        screen = answer
        while not ended:
            answer, ended = read_answer(session.output, time.monotonic() + TIMEOUT)
            screen += answer
        # Ten turns with no number read: a guess of 0 each time, never echoed.
        check(screen == ten_zeros_transcript(b"\r\n"), "after one Ctrl+D the screen shows %r" % screen)
        finish(session.proc)
        print("one Ctrl+D ended the input: ten turns to the loss line")
    finally:
        if session.proc.poll() is None:
            session.proc.kill()
            session.proc.wait()
        session.close()


def ten_zeros_transcript(nl):
    # The secret is at least 1, so 0 is always too small.
    turns = b"".join(PROMPT + BIGGER + nl + chances(left, nl) for left in range(9, 0, -1))
    return turns + PROMPT + LOSS + nl


def ten_zeros(command, nl):
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    out = finish(proc, (b"0" + nl) * 10)
    check(out == ten_zeros_transcript(nl), "transcript differs: %r" % out)
    print("transcript of %d bytes matches" % len(out))


def stdout_gone(command, nl):
    """A reader that has gone, a full device: the game still ends with status 0."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    with open(os.devnull, "rb") as empty, open("/dev/full", "wb") as full:
        for name, stdin, stdout in (("closed pipe", subprocess.PIPE, write_end),
                                    ("full device", subprocess.PIPE, full),
                                    ("closed pipe, no input", empty, write_end)):
            proc = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
            try:
                finish(proc, (b"0" + nl) * 10 if stdin is subprocess.PIPE else None)
            except Failure as failure:
                raise Failure("%s: %s" % (name, failure)) from None
            print("%s: status 0" % name)
    os.close(write_end)


def report(scenario, *args):
    """Runs a scenario: exit status 0, or 1 with the failure on standard error."""
    try:
        scenario(*args)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    return 0


SCENARIOS = {"binary-search": binary_search, "terminal": terminal, "terminal-end": terminal_end,
             "ten-zeros": ten_zeros,
             "stdout-gone": stdout_gone}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=SCENARIOS)
    parser.add_argument("--newline", choices=("lf", "crlf"), default="lf")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    nl = b"\r\n" if args.newline == "crlf" else b"\n"
    return report(SCENARIOS[args.scenario], args.command, nl)


if __name__ == "__main__":
    sys.exit(main())
