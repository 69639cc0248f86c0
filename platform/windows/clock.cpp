#include "console/clock.hpp"

#include <windows.h>

namespace {

// The performance counter, unlike the tick count, counts single milliseconds and less, and it
// never goes back while the program runs.
std::int64_t counterFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

const std::int64_t frequency = counterFrequency();

std::int64_t monotonicMilliseconds() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product cannot overflow however long the
  // machine has been up.
  return now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency;
}

// Taken while the program starts, before the game begins.
const std::int64_t startUp = monotonicMilliseconds();

} // namespace

std::int32_t readClock() {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonicMilliseconds() - startUp));
}

void sleepMilliseconds(std::int32_t milliseconds) {
  // Sleep may wake up to a tick of the system timer early; sleep again for what is left.
  const std::int64_t end = monotonicMilliseconds() + milliseconds;
  for (std::int64_t left = milliseconds; left > 0; left = end - monotonicMilliseconds()) {
    Sleep(static_cast<DWORD>(left));
  }
}
