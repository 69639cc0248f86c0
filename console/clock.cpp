#include "console/clock.hpp"

#include "console/platform.hpp"

namespace {

// The system's reading the count starts from, and its latest reading. A system clock that steps
// back (set by hand, or faked) moves the start back by as much, so that the count holds still
// over the step instead of running back: an answer is never timed as taking less than nothing,
// and a pause never waits for the clock to catch up.
std::int64_t startReading = 0;
std::int64_t lastReading = 0;

} // namespace

void startClock() {
  startReading = monotonicMilliseconds();
  lastReading = startReading;
}

std::int32_t readClock() {
  const std::int64_t reading = monotonicMilliseconds();
  if (reading < lastReading) {
    startReading -= lastReading - reading;
  }
  lastReading = reading;
  // The count keeps the low 32 bits, converted explicitly, so that it wraps as it does on every
  // platform instead of overflowing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reading - startReading));
}
