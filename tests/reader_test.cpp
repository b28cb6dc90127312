#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "game.hpp"
#include "memory_file.hpp"

namespace {

struct ReaderCase {
  std::string input;
  std::optional<int> value;
  std::string unread;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << "input " << testing::PrintToString(c.input);
}

class Reader : public testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, StoresValueAndLeavesTheRestUnread) {
  const auto& [input, value, unread] = GetParam();
  const auto in = input_from(input);
  EXPECT_EQ(read_guess(in.get()), value);
  EXPECT_EQ(rest_of(in.get()), unread);
}

using namespace std::string_literals;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Replies, Reader, testing::Values(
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
));
// clang-format on

TEST(Reader, ReadsSuccessiveRepliesFromOneStream) {
  const std::string input = "10 -20\n+30abc";
  const auto in = input_from(input);
  EXPECT_EQ(read_guess(in.get()), 10);
  EXPECT_EQ(read_guess(in.get()), -20);
  EXPECT_EQ(read_guess(in.get()), 30);
  EXPECT_EQ(read_guess(in.get()), std::nullopt);
  EXPECT_EQ(read_guess(in.get()), std::nullopt);
  EXPECT_EQ(rest_of(in.get()), "abc");
}

TEST(Reader, ConsumesMegabytesOfDigitsOrBlanksWhole) {
  constexpr std::size_t length = std::size_t{8} << 20U;
  const std::string digits = std::string(length, '9') + " 5";
  const auto in = input_from(digits);
  EXPECT_EQ(read_guess(in.get()), INT_MAX);
  EXPECT_EQ(read_guess(in.get()), 5);

  const std::string blanks = std::string(length, ' ') + "-12" + std::string(length, '0') + "x";
  const auto in_blanks = input_from(blanks);
  EXPECT_EQ(read_guess(in_blanks.get()), INT_MIN);
  EXPECT_EQ(rest_of(in_blanks.get()), "x");
}

}  // namespace
