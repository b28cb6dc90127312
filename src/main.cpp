#include <array>
#include <csignal>
#include <cstdio>

#include "game.hpp"
#include "own_console.hpp"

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

  play(stdin, stdout, draw_secret());
  hold_own_console();
  return 0;
}
