#include "own_window.hpp"

#ifdef _WIN32

#include <windows.h>

#include <array>

namespace {

// A console of its own has the game alone attached to it.
bool owns_console() {
  std::array<DWORD, 2> attached{};
  return GetConsoleProcessList(attached.data(), static_cast<DWORD>(attached.size())) == 1;
}

}  // namespace

void name_own_window() {
  // Windows titles a console it makes for a program with the program's whole
  // path; a console shared with a shell keeps the shell's title.
  if (owns_console()) {
    SetConsoleTitleW(L"gjeje");
  }
}

void keep_own_window_until_key() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!owns_console() || GetConsoleMode(input, &mode) == 0 ||
      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
    return;
  }
  // Keys typed ahead of the ending must not skip the wait.
  FlushConsoleInputBuffer(input);
  INPUT_RECORD event{};
  DWORD events = 0;
  while (ReadConsoleInputW(input, &event, 1, &events) != 0 && events == 1) {
    if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown != 0) {
      return;
    }
  }
}

#else

#include <termios.h>
#include <unistd.h>

#include <cerrno>

// A terminal names its own window: the game writes nothing to it but its
// texts.
void name_own_window() {}

void keep_own_window_until_key() {
  // A terminal of its own: the game leads its session, the terminal is that
  // session's and the game is in its foreground, as under a terminal window
  // started just for it. Under a shell, the shell leads the session and
  // shows the screen afterwards.
  const pid_t game = getpid();
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0 || getsid(0) != game ||
      tcgetpgrp(STDIN_FILENO) != game) {
    return;
  }
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    return;
  }
  // One key, unseen and unprocessed: Ctrl+C and Ctrl+D end the wait like
  // any other key rather than leave the terminal in this mode.
  termios one_key = saved;
  one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  one_key.c_cc[VMIN] = 1;
  one_key.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &one_key) == 0) {
    // Keys typed ahead of the ending must not skip the wait.
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key = 0;
    // A hung-up terminal ends the wait too: read gives 0 or an error.
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

#endif
