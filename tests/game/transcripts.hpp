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
      Game{.name = "RightFirstGuess", .secret = 42, .input = "42\n", .transcript = prompt + win},
      Game{.name = "GuessAboveThenRight",
           .secret = 42,
           .input = "50\n42\n",
           .transcript = too_big(9) + prompt + win},
      Game{.name = "GuessBelowThenRight",
           .secret = 42,
           .input = "30\n42\n",
           .transcript = too_small(9) + prompt + win},
      Game{.name = "NineWrongThenRight",
           .secret = 42,
           .input = "1\n2\n3\n4\n5\n6\n7\n8\n9\n42\n",
           .transcript = nine_too_small() + prompt + win},
      Game{.name = "TenWrongLoses",
           .secret = 42,
           .input = repeated("99\n", 10),
           .transcript = too_big(9) + too_big(8) + too_big(7) + too_big(6) + too_big(5) +
                         too_big(4) + too_big(3) + too_big(2) + too_big(1) + prompt + loss},
      Game{.name = "SecretsAtTheEdges",
           .secret = 100,
           .input = "1\n100\n",
           .transcript = too_small(9) + prompt + win},
      Game{.name = "SecretOne",
           .secret = 1,
           .input = "2\n1\n",
           .transcript = too_big(9) + prompt + win},
      // With no number read yet the game judges 0, which is always too small.
      Game{.name = "LettersFirst",
           .secret = 42,
           .input = "abc\n42\n",
           .transcript = nine_too_small() + prompt + loss},
      Game{.name = "EmptyInput",
           .secret = 42,
           .input = "",
           .transcript = nine_too_small() + prompt + loss},
      // Even against the smallest secret: the guess starts below every secret.
      Game{.name = "LettersFirstAgainstSecretOne",
           .secret = 1,
           .input = "x",
           .transcript = nine_too_small() + prompt + loss},
      // After 12 the letters block every later read, so 12 is judged again.
      Game{.name = "NumberThenLetters",
           .secret = 42,
           .input = "12abc\n42\n",
           .transcript = nine_too_small() + prompt + loss},
      // A reply with no number keeps the guess: 60 stays too big to the end.
      Game{.name = "NumberAboveThenLetters",
           .secret = 42,
           .input = "60\nabc\n42\n",
           .transcript = too_big(9) + too_big(8) + too_big(7) + too_big(6) + too_big(5) +
                         too_big(4) + too_big(3) + too_big(2) + too_big(1) + prompt + loss},
      Game{.name = "SeveralNumbersOnOneLine",
           .secret = 42,
           .input = "10 60 42\n",
           .transcript = too_small(9) + too_big(8) + prompt + win},
      Game{.name = "OutOfRangeGuessesCostAChance",
           .secret = 42,
           .input = "0\n-5\n101\n99999\n42\n",
           .transcript = too_small(9) + too_small(8) + too_big(7) + too_big(6) + prompt + win},
      // Wrapping would read this as 1, the secret; saturation makes it too big.
      Game{.name = "HugeReplyDoesNotWrapIntoAWin",
           .secret = 1,
           .input = "4294967297\n1\n",
           .transcript = too_big(9) + prompt + win},
      Game{.name = "BlanksSignAndCrLf",
           .secret = 42,
           .input = "\r\n \t+50\r\n-7\r\n\n42\r\n",
           .transcript = too_big(9) + too_small(8) + prompt + win}};
}

}  // namespace transcripts
