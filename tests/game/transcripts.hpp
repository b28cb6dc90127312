#pragma once

// The whole transcripts of chosen games: a secret, everything the player
// types, and every byte the game writes. The console program's turn loop is
// tested against them, and so is the game built for the web, through its
// own entry (tests/game/transcripts_dump.cpp hands them to the web's tests).

#include <string>
#include <vector>

#include "expected_texts.hpp"

namespace transcripts {

// The expected texts, for the suite and the fuzz target alike, come from
// the tests' own copy (tests/texts.json), never from the game's table, so
// that a changed byte there shows up as a failure.
inline const std::string prompt = expected::prompt;
inline const std::string smaller = expected::smaller_line;
inline const std::string bigger = expected::bigger_line;
inline const std::string win = expected::win_line;
inline const std::string loss = expected::loss_line;
// The chances line that announces `left`, and the empty line after it.
inline std::string chances(int left) {
  return expected::chances_head + std::to_string(left) + expected::chances_tail + "\n\n";
}

// One wrong turn that leaves `left` chances: prompt, hint, chances line, empty line.
inline std::string too_big(int left) { return prompt + smaller + chances(left); }
inline std::string too_small(int left) { return prompt + bigger + chances(left); }
// Nine turns that guess too small, announcing 9 down to 1.
inline std::string nine_too_small() {
  std::string turns;
  for (int left = 9; left >= 1; --left) {
    turns += too_small(left);
  }
  return turns;
}
inline std::string repeated(const std::string& reply, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += reply;
  }
  return all;
}

struct Game {
  const char* name;
  int secret;
  std::string input;
  std::string transcript;
};

inline std::vector<Game> games() {
  return {
      Game{"RightFirstGuess", 42, "42\n", prompt + win},
      Game{"GuessAboveThenRight", 42, "50\n42\n", too_big(9) + prompt + win},
      Game{"GuessBelowThenRight", 42, "30\n42\n", too_small(9) + prompt + win},
      Game{"NineWrongThenRight",
           42,
           "1\n2\n3\n4\n5\n6\n7\n8\n9\n42\n",
           nine_too_small() + prompt + win},
      Game{"TenWrongLoses",
           42,
           repeated("99\n", 10),
           too_big(9) + too_big(8) + too_big(7) + too_big(6) + too_big(5) + too_big(4) +
               too_big(3) + too_big(2) + too_big(1) + prompt + loss},
      Game{"SecretsAtTheEdges", 100, "1\n100\n", too_small(9) + prompt + win},
      Game{"SecretOne", 1, "2\n1\n", too_big(9) + prompt + win},
      // With no number read yet the game judges 0, which is always too small.
      Game{"LettersFirst", 42, "abc\n42\n", nine_too_small() + prompt + loss},
      Game{"EmptyInput", 42, "", nine_too_small() + prompt + loss},
      // Even against the smallest secret: the guess starts below every secret.
      Game{"LettersFirstAgainstSecretOne", 1, "x", nine_too_small() + prompt + loss},
      // After 12 the letters block every later read, so 12 is judged again.
      Game{"NumberThenLetters", 42, "12abc\n42\n", nine_too_small() + prompt + loss},
      // A reply with no number keeps the guess: 60 stays too big to the end.
      Game{"NumberAboveThenLetters",
           42,
           "60\nabc\n42\n",
           too_big(9) + too_big(8) + too_big(7) + too_big(6) + too_big(5) + too_big(4) +
               too_big(3) + too_big(2) + too_big(1) + prompt + loss},
      Game{"SeveralNumbersOnOneLine", 42, "10 60 42\n", too_small(9) + too_big(8) + prompt + win},
      Game{"OutOfRangeGuessesCostAChance",
           42,
           "0\n-5\n101\n99999\n42\n",
           too_small(9) + too_small(8) + too_big(7) + too_big(6) + prompt + win},
      // Wrapping would read this as 1, the secret; saturation makes it too big.
      Game{"HugeReplyDoesNotWrapIntoAWin", 1, "4294967297\n1\n", too_big(9) + prompt + win},
      Game{"BlanksSignAndCrLf",
           42,
           "\r\n \t+50\r\n-7\r\n\n42\r\n",
           too_big(9) + too_small(8) + prompt + win}};
}

}  // namespace transcripts
