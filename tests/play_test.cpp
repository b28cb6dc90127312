#include <gtest/gtest.h>

#include <sys/types.h>
#include <cstdio>
#include <string>

#include "game.hpp"
#include "memory_file.hpp"

namespace {

// The expected texts are written out here rather than taken from the game's
// own table, so that a changed byte there shows up as a failure.
const std::string prompt = "Gjeje numrin (prej 1 deri 100) : ";
const std::string win = "Urimeee, e gjeteee!\n";
const std::string loss = "NA VJEN KEQ, JU E HUMBET LOJEN\n";

// One wrong turn that leaves `left` chances: prompt, hint, chances line, empty line.
std::string too_big(int left) {
  return prompt + "Numri sekret eshte me i vogel\nJu keni edhe " + std::to_string(left) +
         " shance\n\n";
}
std::string too_small(int left) {
  return prompt + "Numri sekret eshte me i madh\nJu keni edhe " + std::to_string(left) +
         " shance\n\n";
}
// Nine turns that guess too small, announcing 9 down to 1.
std::string nine_too_small() {
  std::string turns;
  for (int left = 9; left >= 1; --left) {
    turns += too_small(left);
  }
  return turns;
}
std::string repeated(const std::string& reply, int times) {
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

void PrintTo(const Game& game, std::ostream* os) {
  *os << "secret " << game.secret << ", input " << testing::PrintToString(game.input);
}

class Transcript : public testing::TestWithParam<Game> {};

TEST_P(Transcript, IsWrittenByteForByte) {
  const auto& game = GetParam();
  const auto in = input_from(game.input);
  const Output out;
  play(in.get(), out.file(), game.secret);
  EXPECT_EQ(out.str(), game.transcript);
}

INSTANTIATE_TEST_SUITE_P(
    Games, Transcript,
    testing::Values(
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
             too_big(9) + too_small(8) + prompt + win}),
    [](const testing::TestParamInfo<Game>& game) { return std::string(game.param.name); });

TEST(Play, ReadsNothingAfterTheGameEnds) {
  const auto unread_after_game = [](const std::string& input, int secret) {
    const auto in = input_from(input);
    const Output out;
    play(in.get(), out.file(), secret);
    return rest_of(in.get());
  };
  EXPECT_EQ(unread_after_game("42 7 8", 42), " 7 8");
  EXPECT_EQ(unread_after_game(repeated("1 ", 10) + "42", 42), " 42");
}

// A player who knows only what the game has written: each time the game
// reads, the player looks at the answer to its last guess and halves the range.
struct BinarySearchPlayer {
  const Output* screen;
  std::size_t seen = 0;
  int low = 1;
  int high = 100;
  int guess = 0;
  int replies = 0;
};

ssize_t next_reply(void* cookie, char* buffer, std::size_t size) {
  auto& player = *static_cast<BinarySearchPlayer*>(cookie);
  const std::string screen = player.screen->str();
  const std::string answer = screen.substr(player.seen);
  player.seen = screen.size();
  if (answer.find("me i vogel") != std::string::npos) {
    player.high = player.guess - 1;
  } else if (answer.find("me i madh") != std::string::npos) {
    player.low = player.guess + 1;
  }
  player.guess = (player.low + player.high) / 2;
  ++player.replies;
  const int length = std::snprintf(buffer, size, "%d\n", player.guess);
  return length;
}

TEST(Play, BinarySearchWinsWithinSevenRepliesForEverySecret) {
  for (int secret = 1; secret <= 100; ++secret) {
    const Output out;
    BinarySearchPlayer player{&out};
    File in(fopencookie(&player, "r", {next_reply, nullptr, nullptr, nullptr}));
    ASSERT_TRUE(in);
    play(in.get(), out.file(), secret);
    const std::string transcript = out.str();
    EXPECT_EQ(transcript.substr(transcript.size() - win.size()), win) << "secret " << secret;
    EXPECT_LE(player.replies, 7) << "secret " << secret;
  }
}

}  // namespace
