#pragma once

// The pseudo-random generator that picks the addends: a 32-bit linear congruential generator,
// seeded once per run, each draw giving 0 to 32767.

#include <cstdint>

void seedGenerator(std::uint16_t seed);

// The next value, 0 to 32767.
std::int16_t drawRandom();

// A value from 0 to bound, for a bound of 0 or more.
std::int16_t drawBounded(std::int16_t bound);

// How drawBounded turns a draw into a value from 0 to bound: (bound + 1) × draw / 32768, so that
// bound itself comes only from the top of the generator's range.
std::int16_t scaleDraw(std::int16_t draw, std::int16_t bound);
