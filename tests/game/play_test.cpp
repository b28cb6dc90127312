#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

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
