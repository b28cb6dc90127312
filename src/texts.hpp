#pragma once

#include <string_view>

// Every text the game writes, from texts.json, where each is written once:
// the build gives each here as GJEJE_TEXT_NAME (cmake/Texts.cmake).
inline constexpr std::string_view prompt_text = GJEJE_TEXT_PROMPT;
inline constexpr std::string_view smaller_hint = GJEJE_TEXT_SMALLER;
inline constexpr std::string_view bigger_hint = GJEJE_TEXT_BIGGER;
// The chances line is these two pieces around the number of chances left.
inline constexpr std::string_view chances_head = GJEJE_TEXT_CHANCES_HEAD;
inline constexpr std::string_view chances_tail = GJEJE_TEXT_CHANCES_TAIL;
inline constexpr std::string_view loss_line = GJEJE_TEXT_LOSS;
inline constexpr std::string_view win_line = GJEJE_TEXT_WIN;
