#include "console/start_up.hpp"

#include "console/clock.hpp"
#include "platform/windows/console_window.hpp"
#include "platform/windows/start_up.hpp"

void startUp() {
  startClock();
  prepareTerminal();
  prepareConsoleWindow();
}

namespace {

// Before main, as a console program's start-up support runs: the clock starts before the game,
// and the window is ready before the drill's first word.
[[maybe_unused]] const bool started = (startUp(), true);

} // namespace
