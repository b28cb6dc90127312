#include <array>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

#include "game.hpp"
#include "own_window.hpp"

namespace {

// Standard input by the platform's plain read, with no stream in between:
// whatever has come, a line from a console or a terminal at once.
std::size_t read_standard_input(void* /*source*/, char* into, std::size_t size) {
#ifdef _WIN32
  // The C runtime's read in text mode, as a console program's: CR LF comes
  // as LF, and Ctrl+Z ends the input.
  const int got = _read(0, into, static_cast<unsigned>(size));
#else
  ssize_t got = 0;
  do {
    got = read(STDIN_FILENO, into, size);
  } while (got < 0 && errno == EINTR);
#endif
  // An error ends the input as its end does: the game then plays on to the
  // loss line, as it would with nothing more to read.
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace

int main() {
#ifdef SIGPIPE
  // A reader of the output that has gone away must not kill the game: the
  // writes fail quietly and the game still ends with status 0. Should this
  // fail, nothing better can be done than to play on.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif

  // A buffer for standard output, even on a console, where the C runtime
  // would write each character on its own: the game flushes wherever the
  // player must see something, so each turn reaches the screen in one write.
  static std::array<char, 4096> output_buffer;
  std::setvbuf(stdout, output_buffer.data(), _IOFBF, output_buffer.size());

  name_own_window();
  static Input input{.read = read_standard_input};
  play(input, stdout, draw_secret());
  keep_own_window_until_key();
  return 0;
}
