#include "console/clock.hpp"

#include <windows.h>

namespace {

// The performance counter's ticks a second, and its reading when the program started; startClock
// takes both, in this order. Until then a second is one tick, so that no reading divides by zero.
std::int64_t frequency = 1;
std::int64_t startReading = 0;

// The performance counter, unlike the tick count, counts single milliseconds and less, and it
// never goes back while the program runs.
std::int64_t monotonicMilliseconds() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product cannot overflow however long the
  // machine has been up.
  return now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency;
}

} // namespace

void startClock() {
  LARGE_INTEGER counterFrequency{};
  QueryPerformanceFrequency(&counterFrequency);
  frequency = counterFrequency.QuadPart;
  startReading = monotonicMilliseconds();
}

std::int32_t readClock() {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(monotonicMilliseconds() - startReading));
}

void sleepMilliseconds(std::int32_t milliseconds) {
  // Sleep may wake up to a tick of the system timer early; sleep again for what is left.
  const std::int64_t end = monotonicMilliseconds() + milliseconds;
  for (std::int64_t left = milliseconds; left > 0; left = end - monotonicMilliseconds()) {
    Sleep(static_cast<DWORD>(left));
  }
}
