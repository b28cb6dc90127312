#pragma once

// In-memory stand-ins for standard input and output, so that the reader and
// the turn loop run as in the real game: the input through the game's own
// buffer, by a read that hands out the bytes a few at a time if asked to,
// and the output on a C stream. Shared by the tests, the fuzz target and the
// benchmarks.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game.hpp"

// Standard input that holds `bytes`, which must outlive it. Each read hands
// out at most the next of `sizes` bytes (the last size repeats; none: as
// many as asked), as a terminal or a pipe hands out what has come.
struct MemoryInput {
  explicit MemoryInput(std::string_view held, std::vector<std::size_t> handed_out = {})
      : bytes(held), sizes(std::move(handed_out)) {
    input.read = hand_out;
    input.source = this;
  }
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;
  MemoryInput(MemoryInput&&) = delete;
  MemoryInput& operator=(MemoryInput&&) = delete;
  ~MemoryInput() = default;

  // How far the game has taken the input: what it read less what its buffer
  // still holds.
  [[nodiscard]] std::size_t taken() const { return at - (input.end - input.next); }

  // All that the game has left: its buffer's rest, then the bytes it has not
  // read (read here without the game's read, which may have been told the
  // input has ended).
  [[nodiscard]] std::string rest() const {
    return std::string(input.buffer.data() + input.next, input.end - input.next) +
           std::string(bytes.substr(at));
  }

  std::string_view bytes;
  std::vector<std::size_t> sizes;
  std::size_t at = 0;
  std::size_t reads = 0;            // calls of the read
  std::size_t reads_after_end = 0;  // calls after it had reported the end
  bool reported_end = false;
  Input input;

 private:
  static std::size_t hand_out(void* source, char* into, std::size_t size) {
    auto& self = *static_cast<MemoryInput*>(source);
    if (self.reported_end) {
      ++self.reads_after_end;
    }
    std::size_t most = size;
    if (!self.sizes.empty()) {
      most = std::min(most, self.sizes[std::min(self.reads, self.sizes.size() - 1)]);
    }
    ++self.reads;
    const std::size_t count = std::min(most, self.bytes.size() - self.at);
    std::memcpy(into, self.bytes.data() + self.at, count);
    self.at += count;
    self.reported_end = count == 0;
    return count;
  }
};

// A stream that collects what is written to it.
class Output {
 public:
  Output() : file_(open_memstream(&data_, &size_)) {
    if (file_ == nullptr) {
      throw std::runtime_error("open_memstream failed");
    }
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  Output(Output&&) = delete;
  Output& operator=(Output&&) = delete;
  ~Output() {
    std::fclose(file_);
    std::free(data_);  // open_memstream allocates with malloc
  }

  [[nodiscard]] std::FILE* file() const { return file_; }
  [[nodiscard]] std::string str() const {
    std::fflush(file_);
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};
