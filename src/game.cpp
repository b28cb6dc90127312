#include "game.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#include "texts.hpp"

namespace {

// The C locale's white space: space, \t, \n, \v, \f and \r.
constexpr const char* blanks = " \t\n\v\f\r";
constexpr const char* digits = "0123456789";

// True while a byte is waiting, reading more when none is left; false once
// input has ended, after which it is never read again.
bool fill(Input& in) {
  if (in.next < in.end) {
    return true;
  }
  if (in.ended) {
    return false;
  }
  in.next = 0;
  in.end = in.read(in.source, in.buffer.data(), input_block);
  in.buffer[in.end] = '\0';
  in.ended = in.end == 0;
  return !in.ended;
}

// The length of the run of bytes of `set` at the head of the buffer, by the
// C library's search, which stops at the NUL after the buffer's bytes too.
std::size_t run_of(const Input& in, const char* set) {
  return std::min(std::strspn(in.buffer.data() + in.next, set), in.end - in.next);
}

// Takes every byte of `set` from here on, across reads.
void skip(Input& in, const char* set) {
  while (fill(in)) {
    in.next += run_of(in, set);
    if (in.next < in.end) {
      return;  // a byte of another kind stops the run
    }
  }
}

void write(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

void write_line(std::FILE* out, std::string_view text) {
  write(out, text);
  std::fputc('\n', out);
}

void tell(Judged judged, int guess, Answer answer, int chances) {
  if (judged != nullptr) {
    judged(guess, answer, chances);
  }
}

}  // namespace

std::optional<int> read_guess(Input& in) {
  skip(in, blanks);
  if (!fill(in)) {
    return std::nullopt;
  }
  const char sign = in.buffer[in.next];
  if (sign == '+' || sign == '-') {
    ++in.next;
  }
  if (!fill(in) || run_of(in, digits) == 0) {
    return std::nullopt;  // what stopped the read stays unread
  }
  // Once past INT_MAX + 1 the value saturates either sign, so later digits
  // are only skipped: no run of them, however long, can overflow.
  constexpr std::int64_t cap = std::int64_t{INT_MAX} + 1;
  std::int64_t magnitude = 0;
  while (magnitude < cap && fill(in)) {
    if (magnitude == 0) {
      in.next += run_of(in, "0");
    }
    const std::size_t length = run_of(in, digits);
    const char* digit = in.buffer.data() + in.next;
    const char* const last = digit + length;
    for (; digit != last && magnitude < cap; ++digit) {
      magnitude = magnitude * 10 + (*digit - '0');
    }
    in.next = static_cast<std::size_t>(digit - in.buffer.data());
    if (digit != last || in.next < in.end) {
      break;  // saturated, or a byte that is no digit ends the number
    }
  }
  skip(in, digits);
  if (sign == '-') {
    return static_cast<int>(-std::min(magnitude, cap));
  }
  return static_cast<int>(std::min(magnitude, cap - 1));
}

int draw_secret() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  return (std::rand() % 100) + 1;                         // NOLINT(cert-msc30-c,cert-msc50-cpp)
}

void play(Input& in, std::FILE* out, int secret, Judged judged) {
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
    --chances;
    // A right guess wins; a wrong one with the last chance loses, with no hint.
    if (guess == secret || chances == 0) {
      write_line(out, guess == secret ? win_line : loss_line);
      std::fflush(out);
      tell(judged, guess, guess == secret ? Answer::won : Answer::lost, chances);
      return;
    }
    write_line(out, guess > secret ? smaller_hint : bigger_hint);
    write(out, chances_head);
    std::fprintf(out, "%d", chances);
    write_line(out, chances_tail);
    std::fputc('\n', out);
    std::fflush(out);
    tell(judged, guess, guess > secret ? Answer::smaller : Answer::bigger, chances);
  }
}
