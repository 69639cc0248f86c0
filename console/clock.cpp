#include "console/clock.hpp"

#include "console/platform.hpp"

namespace {

std::int64_t startReading = 0;

} // namespace

void startClock() {
  startReading = monotonicMilliseconds();
}

std::int32_t readClock() {
  // The count keeps the low 32 bits, converted explicitly, so that it wraps as it does on every
  // platform instead of overflowing.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(monotonicMilliseconds() - startReading));
}
