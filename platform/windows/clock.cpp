#include "console/platform.hpp"

#include <windows.h>

// The performance counter, unlike the tick count, counts single milliseconds and less, and it
// never goes back while the program runs. Its frequency is fixed at the system's start, so each
// reading asks for it and needs nothing set up before.
std::int64_t monotonicMilliseconds() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product cannot overflow however long the
  // machine has been up.
  return now.QuadPart / frequency.QuadPart * 1000 +
         now.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart;
}

void sleepMilliseconds(std::int32_t milliseconds) {
  // Sleep may wake up to a tick of the system timer early; sleep again for what is left.
  const std::int64_t end = monotonicMilliseconds() + milliseconds;
  for (std::int64_t left = milliseconds; left > 0; left = end - monotonicMilliseconds()) {
    Sleep(static_cast<DWORD>(left));
  }
}
