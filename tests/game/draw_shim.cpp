// Preloaded into the built game in place of the C library's clock and
// generator, so that a test knows the secret and sees how it was drawn:
// time() returns GJEJE_SHIM_TIME, rand() returns GJEJE_SHIM_RAND, and each
// call to time, srand and rand is appended as a line to the file
// GJEJE_SHIM_CALLS.

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? 0 : std::strtoll(value, nullptr, 10);
}

void record(const char* call, long long value) {
  const char* path = std::getenv("GJEJE_SHIM_CALLS");
  if (path == nullptr) {
    return;
  }
  if (std::FILE* calls = std::fopen(path, "a")) {
    std::fprintf(calls, "%s %lld\n", call, value);
    std::fclose(calls);
  }
}

}  // namespace

extern "C" {

// The C library names the parameter with a reserved name of its own.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
std::time_t time(std::time_t* out) noexcept {
  const auto now = static_cast<std::time_t>(setting("GJEJE_SHIM_TIME"));
  record("time", now);
  if (out != nullptr) {
    *out = now;
  }
  return now;
}

void srand(unsigned seed) noexcept { record("srand", seed); }

int rand() noexcept {
  const auto value = static_cast<int>(setting("GJEJE_SHIM_RAND"));
  record("rand", value);
  return value;
}
}
