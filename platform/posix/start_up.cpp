#include "console/start_up.hpp"

#include "console/clock.hpp"

// A terminal needs nothing readied: the drill's first write opens nothing, and what the standard
// streams are is asked where it matters.
void startUp() {
  startClock();
}

namespace {

// Before main, as a console program's start-up support runs: the clock starts before the game.
[[maybe_unused]] const bool started = (startUp(), true);

} // namespace
