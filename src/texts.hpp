#pragma once

#include <string_view>

// Every text the game writes, in one place. Plain ASCII: Albanian without
// diacritics, so that any console shows it the same way.
inline constexpr std::string_view prompt_text = "Gjeje numrin (prej 1 deri 100) : ";
inline constexpr std::string_view smaller_hint = "Numri sekret eshte me i vogel";
inline constexpr std::string_view bigger_hint = "Numri sekret eshte me i madh";
// The chances line is these two pieces around the number of chances left.
inline constexpr std::string_view chances_head = "Ju keni edhe ";
inline constexpr std::string_view chances_tail = " shance";
inline constexpr std::string_view loss_line = "NA VJEN KEQ, JU E HUMBET LOJEN";
inline constexpr std::string_view win_line = "Urimeee, e gjeteee!";
