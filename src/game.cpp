#include "game.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "texts.hpp"

namespace {

// The game has one thread, so the stream needs no lock for each character;
// a reply of millions of digits is read at the speed of the buffer.
int next_char(std::FILE* in) {
#ifdef _WIN32
  return _getc_nolock(in);
#else
  return getc_unlocked(in);
#endif
}

// The C locale's white space: space, \t, \n, \v, \f and \r.
bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void write(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

void write_line(std::FILE* out, std::string_view text) {
  write(out, text);
  std::fputc('\n', out);
}

}  // namespace

std::optional<int> read_guess(std::FILE* in) {
  int c = next_char(in);
  while (is_blank(c)) {
    c = next_char(in);
  }
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    c = next_char(in);
  }
  if (!is_digit(c)) {
    std::ungetc(c, in);  // a no-op at the end of input
    return std::nullopt;
  }
  // Once past INT_MAX + 1 the value saturates either sign, so later digits
  // are only consumed: no run of them, however long, can overflow.
  constexpr std::int64_t cap = std::int64_t{INT_MAX} + 1;
  std::int64_t magnitude = 0;
  do {
    if (magnitude < cap) {
      magnitude = magnitude * 10 + (c - '0');
    }
    c = next_char(in);
  } while (is_digit(c));
  std::ungetc(c, in);
  if (negative) {
    return static_cast<int>(-std::min(magnitude, cap));
  }
  return static_cast<int>(std::min(magnitude, cap - 1));
}

int draw_secret() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  return std::rand() % 100 + 1;                           // NOLINT(cert-msc30-c,cert-msc50-cpp)
}

void play(std::FILE* in, std::FILE* out, int secret) {
  int chances = 10;
  // Judged until the first reply that holds a number: a turn with no number
  // yet counts as a guess of 0, which is always too small.
  int guess = 0;
  for (;;) {
    // Flushed so that the player sees the prompt before the game waits.
    write(out, prompt_text);
    std::fflush(out);
    if (const auto reply = read_guess(in)) {
      guess = *reply;
    }
    // A right guess wins; a wrong one with the last chance loses, with no hint.
    if (guess == secret || chances == 1) {
      write_line(out, guess == secret ? win_line : loss_line);
      std::fflush(out);
      return;
    }
    write_line(out, guess > secret ? smaller_hint : bigger_hint);
    --chances;
    write(out, chances_head);
    std::fprintf(out, "%d", chances);
    write_line(out, chances_tail);
    std::fputc('\n', out);
    std::fflush(out);
  }
}
