#include "console/clock.hpp"
#include "console/platform.hpp"

// The page's console window is made by console_window.js as the page loads; only the clock is
// left to start here.
void startUp() {
  startClock();
}
