#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

#include "game.hpp"

namespace {

#ifdef _WIN32
// Started from Explorer or a shortcut, the game owns its console window,
// which would close with the ending still unread: it waits for a key first.
// Sharing the console with a shell, or with input or output redirected, it
// ends at once.
void hold_own_console() {
  std::array<DWORD, 2> attached{};
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleProcessList(attached.data(), attached.size()) != 1 ||
      GetConsoleMode(input, &mode) == 0 ||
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
#endif

}  // namespace

int main() {
#ifdef SIGPIPE
  // A reader of the output that has gone away must not kill the game: the
  // writes fail quietly and the game still ends with status 0. Should this
  // fail, nothing better can be done than to play on.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif

  // Larger blocks than the default for standard input: a reply of millions
  // of digits or blanks then costs few reads of the system.
  static std::array<char, std::size_t{1} << 16U> input_buffer;
  std::setvbuf(stdin, input_buffer.data(), _IOFBF, input_buffer.size());
  // A buffer for standard output too, even on a console, where the C runtime
  // would write each character on its own: the game flushes wherever the
  // player must see something, so each turn reaches the screen in one write.
  static std::array<char, 4096> output_buffer;
  std::setvbuf(stdout, output_buffer.data(), _IOFBF, output_buffer.size());

  // The C runtime's generator, seeded once from the clock, drawn once.
  std::srand(static_cast<unsigned>(std::time(nullptr)));  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  const int secret = std::rand() % 100 + 1;               // NOLINT(cert-msc30-c,cert-msc50-cpp)

  play(stdin, stdout, secret);
#ifdef _WIN32
  hold_own_console();
#endif
  return 0;
}
