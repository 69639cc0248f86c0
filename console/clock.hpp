#pragma once

// The millisecond clock that times answers and pauses: the count from the start and its wrap,
// the same on every platform, over the system's clock that the platform gives
// (monotonicMilliseconds, console/platform.hpp).

#include <cstdint>

// Takes the start reading that readClock counts from. startConsole calls it, before anything
// reads the clock.
void startClock();

// Milliseconds of real time since the program started, as a 32-bit count that wraps. It never
// runs back: a reading of the system's clock earlier than the one before counts as no time passed.
std::int32_t readClock();

// The milliseconds from one reading to a later one. The count wraps, so the difference is taken
// modulo 2^32 and read as signed.
inline std::int32_t millisecondsBetween(std::int32_t start, std::int32_t end) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(end) -
                                   static_cast<std::uint32_t>(start));
}
