// Writes the table of whole transcripts as JSON lines, one game a line, for
// the tests of the game built for the web: they play each game through the
// page's module and compare the bytes.
#include <array>
#include <cstdio>
#include <exception>
#include <string>

#include "transcripts.hpp"

namespace {

// A JSON string of any bytes: every one outside printable ASCII escaped.
std::string quoted(const std::string& bytes) {
  std::string json = "\"";
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code >= 0x7f || byte == '"' || byte == '\\') {
      std::array<char, 7> escape{};
      std::snprintf(escape.data(), escape.size(), "\\u%04x", code);
      json += escape.data();
    } else {
      json += byte;
    }
  }
  return json + "\"";
}

}  // namespace

int main() {
  try {
    for (const auto& game : transcripts::games()) {
      std::printf("{\"name\": %s, \"secret\": %d, \"input\": %s, \"transcript\": %s}\n",
                  quoted(game.name).c_str(),
                  game.secret,
                  quoted(game.input).c_str(),
                  quoted(game.transcript).c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "transcripts_dump: %s\n", error.what());
    return 1;
  }
  return 0;
}
