#include "console/clock.hpp"

#include <chrono>
#include <thread>

namespace {

// Taken while the program starts, before the game begins.
const std::chrono::steady_clock::time_point startUp = std::chrono::steady_clock::now();

} // namespace

std::int32_t readClock() {
  const auto sinceStartUp = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - startUp);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sinceStartUp.count()));
}

void sleepMilliseconds(std::int32_t milliseconds) {
  if (milliseconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}
