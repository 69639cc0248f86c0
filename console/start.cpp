/*
 * Puts the console's clock ahead of the platform's own start-up.
 */
#include "console/start.hpp"

#include "console/clock.hpp"
#include "console/platform.hpp"

void startConsole() {
  startClock();
  startUp();
}
