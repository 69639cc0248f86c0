#include "drill/pause.hpp"

#include "console/clock.hpp"
#include "console/platform.hpp"

#include <cstdint>

void pauseFourSeconds() {
  const std::int32_t startTime = readClock();
  std::int32_t endTime = startTime;
  std::int16_t delayTimer = 0;
  while (delayTimer < 4) {
    // Sleep until the pause is due to end rather than watch the clock, then look again: a sleep
    // may end early.
    sleepMilliseconds(4000 - millisecondsBetween(startTime, endTime));
    endTime = readClock();
    delayTimer = static_cast<std::int16_t>(millisecondsBetween(startTime, endTime) / 1000);
  }
}
