// The game's entry on a web page: the same draw, reader and turn loop as the
// console program's, with the page behind its input and its output. The
// game reads its replies by a blocking read, as on a console; Asyncify
// suspends the WebAssembly while the page waits for a typed line.
#include <emscripten.h>
#include <emscripten/em_js.h>

#include <sys/types.h>
#include <cstdio>

#include "game.hpp"

namespace {

// Waits for the bytes that the player has sent (each line with its line
// end) and copies at most `size` of them; the rest wait for the next read.
EM_ASYNC_JS(int, wait_for_reply, (char* buffer, int size),
            { return Module.gjeje.read(HEAPU8.subarray(buffer, buffer + size)); });

// Puts the game's bytes on the page, as a terminal shows them.
EM_JS(void, show, (const char* text, int size),
      { Module.gjeje.write(HEAPU8.slice(text, text + size)); });

EM_JS(void, game_over, (), { Module.gjeje.end(); });

// Each turn as the game judged it, for the page's board: the guess as the
// game took it, its answer (bigger, smaller, won, lost: 0 to 3) and the
// chances left.
EM_JS(void, show_turn, (int guess, int answer, int chances),
      { Module.gjeje.turn(guess, answer, chances); });

void judged(int guess, Answer answer, int chances) {
  show_turn(guess, static_cast<int>(answer), chances);
}

std::size_t read_reply(void* /*source*/, char* buffer, std::size_t size) {
  const int got = wait_for_reply(buffer, static_cast<int>(size));
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

ssize_t write_text(void* /*cookie*/, const char* text, std::size_t size) {
  show(text, static_cast<int>(size));
  return static_cast<ssize_t>(size);
}

}  // namespace

int main() {
  static Input input{.read = read_reply};
  // C's own stdio.h declares it, which <cstdio> includes.
  // NOLINTNEXTLINE(misc-include-cleaner)
  std::FILE* out = fopencookie(nullptr, "w", {nullptr, write_text, nullptr, nullptr});
  if (out == nullptr) {
    return 1;
  }
  play(input, out, draw_secret(), judged);
  game_over();
  return 0;
}
