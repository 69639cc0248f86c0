#include "console/platform.hpp"

// The page's console window is made by console_window.js as the page loads: nothing is left to
// ready here.
void startUp() {}
