#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

// How many bytes one read of standard input asks for.
inline constexpr std::size_t input_block = std::size_t{1} << 16U;

// Standard input as the game reads it: a buffer of its own, filled by the
// platform's plain read, which hands over whatever has come (a terminal's
// line, a pipe's bytes, a block of a file) and is never called again once
// it has reported the end of input.
struct Input {
  // Copies at most `size` bytes into `into` and says how many; 0 at the end
  // of input, or when input cannot be read.
  std::size_t (*read)(void* source, char* into, std::size_t size) = nullptr;
  void* source = nullptr;
  // What has been read and not yet taken is buffer[next, end); a NUL
  // follows it, where the C library's string searches stop.
  std::array<char, input_block + 1> buffer{};
  std::size_t next = 0;
  std::size_t end = 0;
  bool ended = false;
};

// Reads one reply the way C's "%d" does, straight from the stream: blanks
// skipped, an optional sign, then every digit. The first character that
// cannot continue the number stays unread. Returns nothing when no digit
// comes or input has ended (a lone sign is still consumed). A value beyond
// the range of int takes the nearest bound instead of wrapping.
std::optional<int> read_guess(Input& in);

// Draws the secret, from 1 to 100: the C runtime's generator seeded once
// from the calendar clock, in whole seconds, and drawn once.
int draw_secret();

// What the game answered a turn with: a hint, or one of the two endings
// (the last chance lost gets no hint).
enum class Answer : std::uint8_t { bigger, smaller, won, lost };

// Told of each turn once its answer is written: the guess as the game took
// it, the answer, and the chances left after the turn. The page shows what
// they add up to beside its console; the console program tells nobody.
using Judged = void (*)(int guess, Answer answer, int chances);

// Plays one whole game against the given secret: at most ten turns, each a
// prompt, a reply and an answer, ending with the win line or the loss line.
void play(Input& in, std::FILE* out, int secret, Judged judged = nullptr);
