// The reply reader on in-memory replies, in bytes per second.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

#include "game.hpp"
#include "memory_io.hpp"

namespace {

// Reads `input` reply after reply through the game's buffer, starting over
// at its end: each iteration reads one whole reply.
void read_replies(benchmark::State& state, const std::string& input) {
  auto in = std::make_unique<MemoryInput>(input);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's idiom
    auto guess = read_guess(in->input);
    if (!guess) {
      in = std::make_unique<MemoryInput>(input);
      guess = read_guess(in->input);
    }
    benchmark::DoNotOptimize(guess);
  }
}

void typical_reply(benchmark::State& state) {
  std::string input;
  for (int i = 0; i < 4096; ++i) {
    input += "50\n";
  }
  read_replies(state, input);
  state.SetBytesProcessed(state.iterations() * 3);
}

void long_run_of_digits(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  read_replies(state, std::string(length, '9') + "\n");
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void long_run_of_blanks(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  read_replies(state, std::string(length, ' ') + "7");
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(typical_reply);
BENCHMARK(long_run_of_digits)->Arg(1 << 20);
BENCHMARK(long_run_of_blanks)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
