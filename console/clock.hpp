#pragma once

// The millisecond clock that times answers and pauses. The count from the start and its wrap are
// console/clock.cpp's, the same on every platform; the platform's clock.cpp gives the system's
// clock and its sleep, and the tests link a fake clock with the same two functions.

#include <cstdint>

// Takes the start reading that readClock counts from. The platform's start-up calls it, before
// anything reads the clock.
void startClock();

// Milliseconds of real time since the program started, as a 32-bit count that wraps.
std::int32_t readClock();

// The platform's: the system's clock of real time in milliseconds, from a start of its own; it
// never goes back while the program runs.
std::int64_t monotonicMilliseconds();

// The platform's: sleeps for at least this many milliseconds; nothing for none.
void sleepMilliseconds(std::int32_t milliseconds);

// The milliseconds from one reading to a later one. The count wraps, so the difference is taken
// modulo 2^32 and read as signed.
inline std::int32_t millisecondsBetween(std::int32_t start, std::int32_t end) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(end) -
                                   static_cast<std::uint32_t>(start));
}
