#pragma once

#include <cstdio>
#include <optional>

// Reads one reply the way C's "%d" does, straight from the stream: blanks
// skipped, an optional sign, then every digit. The first character that
// cannot continue the number stays unread. Returns nothing when no digit
// comes or input has ended (a lone sign is still consumed). A value beyond
// the range of int takes the nearest bound instead of wrapping.
std::optional<int> read_guess(std::FILE* in);

// Draws the secret, from 1 to 100: the C runtime's generator seeded once
// from the calendar clock, in whole seconds, and drawn once.
int draw_secret();

// Plays one whole game against the given secret: at most ten turns, each a
// prompt, a reply and an answer, ending with the win line or the loss line.
void play(std::FILE* in, std::FILE* out, int secret);
