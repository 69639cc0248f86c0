/*
 * Starts the clock, then readies the standard handles, then the console window.
 */
#include "console/start_up.hpp"

#include "console/clock.hpp"
#include "platform/windows/console_window.hpp"
#include "platform/windows/start_up.hpp"

void startUp() {
  startClock();
  prepareTerminal();
  prepareConsoleWindow();
}
