#include "console/clock.hpp"

#include <emscripten.h>

#include <cmath>

namespace {

// The page's clock, performance.now(): milliseconds since the page opened, never going back.
double pageMilliseconds() {
  return emscripten_get_now();
}

double startReading = 0;

} // namespace

void startClock() {
  startReading = pageMilliseconds();
}

std::int32_t readClock() {
  // Whole milliseconds, wrapping at 32 bits as the count does on every platform.
  const auto elapsed = static_cast<std::uint64_t>(std::floor(pageMilliseconds() - startReading));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsed));
}

void sleepMilliseconds(std::int32_t milliseconds) {
  if (milliseconds <= 0) {
    return;
  }
  // Hands the page back to the browser until a timer wakes the drill: the page stays responsive
  // and the processor idle.
  emscripten_sleep(static_cast<unsigned>(milliseconds));
}
