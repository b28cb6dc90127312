#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "game.hpp"
#include "memory_io.hpp"

namespace {

struct ReaderCase {
  std::string input;
  std::optional<int> value;
  std::string unread;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << "input " << testing::PrintToString(c.input);
}

// How the platform's read hands out the bytes: all that is asked for; one
// at a time, so that a read ends at every byte; and 1, then 3, then whole
// blocks, so that a read ends inside a run of blanks, inside a number,
// between a sign and its digits and right after a last digit.
const std::vector<std::vector<std::size_t>> read_sizes = {{}, {1}, {1, 3, input_block}};

class Reader : public testing::TestWithParam<std::tuple<ReaderCase, std::vector<std::size_t>>> {};

TEST_P(Reader, StoresValueAndLeavesTheRestUnread) {
  const auto& [reply, sizes] = GetParam();
  MemoryInput in(reply.input, sizes);
  EXPECT_EQ(read_guess(in.input), reply.value);
  EXPECT_EQ(in.rest(), reply.unread);
  EXPECT_EQ(in.taken(), reply.input.size() - reply.unread.size());
}

using namespace std::string_literals;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Replies, Reader, testing::Combine(testing::Values(
    // Plain numbers; the character after the number stays unread.
    ReaderCase{"50\n",                           50,           "\n"},
    ReaderCase{"12abc",                          12,           "abc"},
    ReaderCase{"1 2",                            1,            " 2"},
    ReaderCase{"1.5",                            1,            ".5"},
    ReaderCase{"+7 ",                            7,            " "},
    ReaderCase{"-13x",                           -13,          "x"},
    ReaderCase{"-0",                             0,            ""},
    ReaderCase{"007",                            7,            ""},
    ReaderCase{"0000000000000000000000000042",   42,           ""},
    // Every kind of C white space is skipped, line ends included.
    ReaderCase{" \t\n\v\f\r42\r\n",              42,           "\r\n"},
    ReaderCase{"\n\n\n+42",                      42,           ""},
    // The int range and beyond it both ways: saturation, never wrapping.
    ReaderCase{"2147483647",                     INT_MAX,      ""},
    ReaderCase{"2147483648",                     INT_MAX,      ""},
    ReaderCase{"4294967297",                     INT_MAX,      ""},
    ReaderCase{"99999999999999999999999999999;", INT_MAX,      ";"},
    ReaderCase{"-2147483648",                    INT_MIN,      ""},
    ReaderCase{"-2147483649",                    INT_MIN,      ""},
    ReaderCase{"-4294967297 ",                   INT_MIN,      " "},
    // No digit: nothing stored; a sign is consumed, what stopped the read is not.
    ReaderCase{"",                               std::nullopt, ""},
    ReaderCase{" \t\n",                          std::nullopt, ""},
    ReaderCase{"abc",                            std::nullopt, "abc"},
    ReaderCase{"  x1",                           std::nullopt, "x1"},
    ReaderCase{"-",                              std::nullopt, ""},
    ReaderCase{"-a",                             std::nullopt, "a"},
    ReaderCase{"- 5",                            std::nullopt, " 5"},
    ReaderCase{"+-5",                            std::nullopt, "-5"},
    // A byte above 127 must not pass for the end of input.
    ReaderCase{"\3777",                          std::nullopt, "\3777"},
    // A NUL byte is an ordinary character that cannot start or continue a number.
    ReaderCase{"\0005"s,                         std::nullopt, "\0005"s},
    ReaderCase{"5\0"s,                           5,            "\0"s}
), testing::ValuesIn(read_sizes)));
// clang-format on

// Named for the reader, as every suite of this file is, so that one
// pattern selects all of them.
class ReaderInTurn : public testing::TestWithParam<std::vector<std::size_t>> {};

TEST_P(ReaderInTurn, ReadsRepliesFromOneInput) {
  const std::string input = "10 -20\n+30abc";
  MemoryInput in(input, GetParam());
  EXPECT_EQ(read_guess(in.input), 10);
  EXPECT_EQ(read_guess(in.input), -20);
  EXPECT_EQ(read_guess(in.input), 30);
  EXPECT_EQ(read_guess(in.input), std::nullopt);
  EXPECT_EQ(read_guess(in.input), std::nullopt);
  EXPECT_EQ(in.rest(), "abc");
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, ReaderInTurn, testing::ValuesIn(read_sizes));

// Runs many blocks long, the leading zeros of a number among them, each
// crossing from one block into the next.
TEST(Reader, TakesMegabytesOfDigitsOrBlanksWhole) {
  constexpr std::size_t length = std::size_t{8} << 20U;
  const std::string digits = std::string(length, '9') + " 5";
  MemoryInput in(digits, {1, 3, input_block});
  EXPECT_EQ(read_guess(in.input), INT_MAX);
  EXPECT_EQ(read_guess(in.input), 5);

  const std::string blanks = std::string(length, ' ') + "-" + std::string(length, '0') + "12" +
                             std::string(length, '0') + "x";
  MemoryInput in_blanks(blanks, {1, 3, input_block});
  EXPECT_EQ(read_guess(in_blanks.input), INT_MIN);
  EXPECT_EQ(in_blanks.rest(), "x");

  std::string zeros = "+";
  zeros.append(length, '0').append("42\n");
  MemoryInput in_zeros(zeros, {1, 3, input_block});
  EXPECT_EQ(read_guess(in_zeros.input), 42);
  EXPECT_EQ(in_zeros.rest(), "\n");
}

// A terminal's Ctrl+D ends the input once: the read that reported the end
// is never asked again, however many replies are still read.
TEST(Reader, AsksNoMoreOnceInputHasEnded) {
  for (const std::string input : {"", "7", "  -", "\n\n"}) {
    MemoryInput in(input, {1});
    for (int reply = 0; reply < 10; ++reply) {
      static_cast<void>(read_guess(in.input));
    }
    EXPECT_TRUE(in.reported_end) << "input " << testing::PrintToString(input);
    EXPECT_EQ(in.reads_after_end, 0U) << "input " << testing::PrintToString(input);
  }
}

}  // namespace
