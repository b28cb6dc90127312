#pragma once

// In-memory stand-ins for standard input and output, so that the reader and
// the turn loop run on the same C streams as in the real game. Shared by the
// tests, the fuzz target and the benchmarks.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// A stream that reads `bytes`, which must outlive it.
inline File input_from(std::string_view bytes) {
  File file(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"));
  if (!file) {
    throw std::runtime_error("fmemopen failed");
  }
  return file;
}

// All that is left to read in `in`.
inline std::string rest_of(std::FILE* in) {
  std::string rest;
  for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
    rest += static_cast<char>(c);
  }
  return rest;
}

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
