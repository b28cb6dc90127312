#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "game.hpp"
#include "memory_io.hpp"
#include "transcripts.hpp"

namespace transcripts {
// Found by GoogleTest beside Game: a failing case names its secret and
// input. Only Game's own namespace is searched for it, so it stays there.
void PrintTo(const Game& game, std::ostream* os) {  // NOLINT(misc-use-internal-linkage)
  *os << "secret " << game.secret << ", input " << testing::PrintToString(game.input);
}
}  // namespace transcripts

namespace {

using transcripts::Game;
using transcripts::repeated;
using transcripts::win;

class Transcript : public testing::TestWithParam<Game> {};

TEST_P(Transcript, IsWrittenByteForByte) {
  const auto& game = GetParam();
  MemoryInput in(game.input);
  const Output out;
  play(in.input, out.file(), game.secret);
  EXPECT_EQ(out.str(), game.transcript);
}

INSTANTIATE_TEST_SUITE_P(Games, Transcript, testing::ValuesIn(transcripts::games()),
                         [](const testing::TestParamInfo<Game>& game) {
                           return std::string(game.param.name);
                         });

TEST(Play, ReadsNothingAfterTheGameEnds) {
  const auto unread_after_game = [](const std::string& input, int secret) {
    MemoryInput in(input);
    const Output out;
    play(in.input, out.file(), secret);
    return in.rest();
  };
  EXPECT_EQ(unread_after_game("42 7 8", 42), " 7 8");
  EXPECT_EQ(unread_after_game(repeated("1 ", 10) + "42", 42), " 42");
}

// What the game tells a front end of each turn: the guess as it took it,
// its answer and the chances left. A turn's reply is read as the game
// reads it, never as a person would read what was typed.
struct Told {
  int guess;
  Answer answer;
  int chances;
  bool operator==(const Told&) const = default;
};
// A failing case names each turn as guess/answer/chances.
void PrintTo(const Told& turn, std::ostream* os) {
  *os << turn.guess << "/" << static_cast<int>(turn.answer) << "/" << turn.chances;
}

std::vector<Told> told;  // the turns of the game being played
void record(int guess, Answer answer, int chances) { told.push_back({guess, answer, chances}); }

struct Turns {
  const char* name;
  int secret;
  std::string input;
  std::vector<Told> turns;
};

// Nine more turns of GUESS, all too small, the last of them lost.
std::vector<Told> stuck_at(std::vector<Told> turns, int guess) {
  while (turns.back().chances > 1) {
    turns.push_back({guess, Answer::bigger, turns.back().chances - 1});
  }
  turns.push_back({guess, Answer::lost, 0});
  return turns;
}

TEST(Play, TellsEachTurnAsTheGameJudgedIt) {
  using enum Answer;
  const std::vector<Turns> cases = {
      {"halving to a win",
       42,
       "50\n25\n37\n43\n40\n41\n42\n",
       {{50, smaller, 9},
        {25, bigger, 8},
        {37, bigger, 7},
        {43, smaller, 6},
        {40, bigger, 5},
        {41, bigger, 4},
        {42, won, 3}}},
      {"a win at 1", 1, "1\n", {{1, won, 9}}},
      {"a win at 100", 100, "99\n100\n", {{99, bigger, 9}, {100, won, 8}}},
      {"a leading sign and zero", 7, "+07\n", {{7, won, 9}}},
      {"two numbers on one line",
       42,
       "50 25\n42\n",
       {{50, smaller, 9}, {25, bigger, 8}, {42, won, 7}}},
      {"out of range both ways",
       42,
       "1000\n-5\n42\n",
       {{1000, smaller, 9}, {-5, bigger, 8}, {42, won, 7}}},
      // The letter stops every read after the 2: each turn judges 2 again.
      {"a number then a letter", 42, "2o\n42\n", stuck_at({{2, bigger, 9}}, 2)},
      // No number yet: each turn is judged as 0, too small.
      {"no digit first", 42, "abc\n42\n", stuck_at({{0, bigger, 9}}, 0)},
      {"ten wrong", 42, repeated("9\n", 10), stuck_at({{9, bigger, 9}}, 9)},
      {"input ends at once", 42, "", stuck_at({{0, bigger, 9}}, 0)},
  };
  for (const auto& game : cases) {
    told.clear();
    MemoryInput in(game.input);
    const Output out;
    play(in.input, out.file(), game.secret, record);
    EXPECT_EQ(told, game.turns) << game.name;
  }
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

std::size_t next_reply(void* source, char* buffer, std::size_t size) {
  auto& player = *static_cast<BinarySearchPlayer*>(source);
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
  return static_cast<std::size_t>(length);
}

TEST(Play, BinarySearchWinsWithinSevenRepliesForEverySecret) {
  for (int secret = 1; secret <= 100; ++secret) {
    const Output out;
    BinarySearchPlayer player{.screen = &out};
    Input in{.read = next_reply, .source = &player};
    play(in, out.file(), secret);
    const std::string transcript = out.str();
    EXPECT_EQ(transcript.substr(transcript.size() - win.size()), win) << "secret " << secret;
    EXPECT_LE(player.replies, 7) << "secret " << secret;
  }
}

}  // namespace
