// Feeds arbitrary bytes to the game as its whole standard input and checks
// what must hold for every input. The first byte picks the secret (1 to 100)
// and how many bytes each read hands out (its high four bits: 1 to 15, or
// 0 for all that is asked), the rest is what the player typed.
//
// Two things are checked on the same bytes:
// - the reader against a reference built on std::strtoll with clamping: the
//   same value, and exactly the characters after the number left unread;
// - the transcript of a whole game: turns of a prompt and one answer, at most
//   ten, chances announced from 9 down by one, each hint agreeing with the
//   guess the reference reads, and one ending (win or loss) with nothing after.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game.hpp"
#include "memory_io.hpp"
#include "transcripts.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void check(bool condition, const char* what) {
  if (!condition) {
    fail(what);
  }
}

struct Reference {
  std::optional<int> value;
  std::size_t next;  // where the following read starts
};

bool c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool c_digit(char c) { return c >= '0' && c <= '9'; }

// What "%d" reads at `at`, saturated to the int range, by other means than
// the game's reader: find the token, then let strtoll convert it.
Reference reference_read(std::string_view input, std::size_t at) {
  while (at < input.size() && c_space(input[at])) {
    ++at;
  }
  const std::size_t start = at;
  if (at < input.size() && (input[at] == '+' || input[at] == '-')) {
    ++at;
  }
  const std::size_t digits = at;
  while (at < input.size() && c_digit(input[at])) {
    ++at;
  }
  if (at == digits) {
    return {.value = std::nullopt, .next = digits};
  }
  const std::string token(input.substr(start, at - start));
  const long long wide = std::strtoll(token.c_str(), nullptr, 10);
  const long long clamped = std::clamp<long long>(wide, INT_MIN, INT_MAX);
  return {.value = static_cast<int>(clamped), .next = at};
}

void check_reader(std::string_view input, const std::vector<std::size_t>& sizes) {
  MemoryInput in(input, sizes);
  std::size_t at = 0;
  for (;;) {
    const Reference expected = reference_read(input, at);
    const std::optional<int> value = read_guess(in.input);
    check(value == expected.value, "reader value differs from the reference");
    check(in.taken() == expected.next, "reader left a different rest unread");
    check(in.reads_after_end == 0, "reader asked for more after the end of input");
    if (expected.next == at) {
      break;  // nothing consumed: every later read would stop here too
    }
    at = expected.next;
  }
}

using transcripts::bigger;
using transcripts::loss;
using transcripts::prompt;
using transcripts::smaller;
using transcripts::win;

bool take(std::string_view& text, std::string_view piece) {
  if (text.substr(0, piece.size()) != piece) {
    return false;
  }
  text.remove_prefix(piece.size());
  return true;
}

void check_game(int secret, std::string_view input, const std::vector<std::size_t>& sizes) {
  MemoryInput in(input, sizes);
  const Output out;
  play(in.input, out.file(), secret);
  const std::string written = out.str();
  std::string_view transcript = written;

  int guess = 0;
  std::size_t at = 0;
  bool ended = false;
  for (int turn = 1; turn <= 10 && !ended; ++turn) {
    check(take(transcript, prompt), "a turn does not start with the prompt");
    const Reference reply = reference_read(input, at);
    at = reply.next;
    if (reply.value) {
      guess = *reply.value;
    }
    if (take(transcript, win)) {
      check(guess == secret, "a win on a wrong guess");
      ended = true;
    } else if (take(transcript, loss)) {
      check(turn == 10 && guess != secret, "a loss before the tenth turn or on the secret");
      ended = true;
    } else {
      check(guess != secret, "no win on the secret");
      check(take(transcript, guess > secret ? smaller : bigger), "a missing or wrong hint");
      check(take(transcript, transcripts::chances(10 - turn)), "a missing or wrong chances line");
    }
  }
  check(ended, "more than ten prompts, or no ending");
  check(in.reads_after_end == 0, "the game asked for more after the end of input");
  check(transcript.empty(), "output after the ending");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const int secret = (data[0] % 100) + 1;
  const std::size_t read_size = data[0] >> 4U;
  std::vector<std::size_t> sizes;
  if (read_size != 0) {
    sizes.push_back(read_size);
  }
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  check_reader(input, sizes);
  check_game(secret, input, sizes);
  return 0;
}
