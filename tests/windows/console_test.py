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
        its window, titled gjeje, which stays open after the loss line until
        a key press; then started from cmd, whose window keeps its title and
        closes at once at the end.

Everything these tests start is stopped by its process id.
"""
import os
import sys
import tempfile
import time

# The game's own drivers, beside its other tests: player.py plays a game,
# screens.py runs terminals and displays.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
import player  # noqa: E402
from player import Failure, check  # noqa: E402
from screens import (  # noqa: E402
    BIGGER, LOSS, PROMPT, SMALLER, STILL, WIN, Terminal, chances, exit_status, wait_for, wine_display)


def waits_then_ends(terminal):
    time.sleep(STILL)
    check(terminal.ended_with() is None, "the game ended without waiting for a key")
    terminal.keys("x")
    status = wait_for(terminal.ended_with, "the end after a key press")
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


def double_click(program):
    display = wine_display()
    folder, name = os.path.split(os.path.abspath(program))
    try:
        # As Explorer starts it: a console window of the game's own, titled
        # with the game's name, not with the program's path.
        with display.started(["wine", "start", "/wait", "/unix", os.path.join(folder, name)],
                             folder) as game:
            title = "^gjeje$"
            window = wait_for(lambda: display.window(title), "the game's window, titled gjeje")
            display.press(window, *["0", "Return"] * 10)
            time.sleep(STILL)
            check(game.poll() is None and display.window(title) == window,
                  "the window closed at the ending, before a key press")
            display.press(window, "x")
            status = exit_status(game, "the game")
            check(status == 0, "exit status %d, expected 0" % status)
            # Wine's desktop closes the window a moment after the game ends.
            wait_for(lambda: display.window(title) is None, "the window to close after the key press")
            print("double-clicked: the window, titled gjeje, waited for a key, then closed; status 0")

        # From cmd, which shares its console: the window closes at the end.
        with display.started(["wine", "start", "/wait", "cmd", "/c", name], folder) as game:
            cmd_title = r"\\cmd\.exe$"
            window = wait_for(lambda: display.window(cmd_title), "cmd's window")
            # The game under way in it leaves the shell's title as it was.
            display.press(window, "0", "Return")
            time.sleep(STILL)
            check(display.window(cmd_title) == window and display.window(title) is None,
                  "the game retitled cmd's window")
            display.press(window, *["0", "Return"] * 9)
            status = exit_status(game, "the game")
            check(status == 0, "exit status %d, expected 0" % status)
            wait_for(lambda: display.window(cmd_title) is None, "cmd's window to close at the end")
            print("started from cmd: the window kept cmd's title, and closed at the end; status 0")
    finally:
        display.stop()


SCENARIOS = {"tmux": tmux, "double-click": double_click}


def main():
    scenario, program = sys.argv[1:3]
    return player.report(SCENARIOS[scenario], program)


if __name__ == "__main__":
    sys.exit(main())
