#include "console/platform.hpp"

#include <emscripten.h>

#include <cmath>

// The page's clock, performance.now(): milliseconds since the page opened, never going back;
// whole milliseconds, as the other platforms count them.
std::int64_t monotonicMilliseconds() {
  return static_cast<std::int64_t>(std::floor(emscripten_get_now()));
}

void sleepMilliseconds(std::int32_t milliseconds) {
  if (milliseconds <= 0) {
    return;
  }
  // Hands the page back to the browser until a timer wakes the drill: the page stays responsive
  // and the processor idle.
  emscripten_sleep(static_cast<unsigned>(milliseconds));
}
