#include "game.hpp"

#include <climits>
#include <cstdint>
#include <istream>
#include <ostream>

#include "texts.hpp"

namespace {

using traits = std::streambuf::traits_type;

// The C locale's white space: space, \t, \n, \v, \f and \r.
bool is_blank(traits::int_type c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(traits::int_type c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> read_guess(std::streambuf& in) {
  auto c = in.sgetc();
  while (is_blank(c)) {
    c = in.snextc();
  }
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    c = in.snextc();
  }
  if (!is_digit(c)) {
    return std::nullopt;
  }
  // One past INT_MAX is enough to tell every saturated value apart, and
  // stopping there keeps an endless run of digits in constant time per digit.
  constexpr std::int64_t cap = std::int64_t{INT_MAX} + 1;
  std::int64_t magnitude = 0;
  do {
    if (magnitude < cap) {
      magnitude = magnitude * 10 + (c - '0');
    }
    c = in.snextc();
  } while (is_digit(c));
  if (magnitude > cap) {
    magnitude = cap;
  }
  if (negative) {
    return static_cast<int>(-magnitude);
  }
  return static_cast<int>(magnitude < cap ? magnitude : INT_MAX);
}

void play(std::istream& in, std::ostream& out, int secret) {
  int chances = 10;
  // Judged until the first reply that holds a number: a turn with no number
  // yet counts as a guess of 0, which is always too small.
  int guess = 0;
  for (;;) {
    // Flushed so that the player sees the prompt before the game waits.
    out << prompt_text << std::flush;
    if (const auto reply = read_guess(*in.rdbuf())) {
      guess = *reply;
    }
    if (guess == secret) {
      out << win_line << '\n' << std::flush;
      return;
    }
    if (chances == 1) {
      out << loss_line << '\n' << std::flush;
      return;
    }
    out << (guess > secret ? smaller_hint : bigger_hint) << '\n';
    --chances;
    out << chances_head << chances << chances_tail << "\n\n" << std::flush;
  }
}
