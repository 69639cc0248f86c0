/*
 * Readies the standard handles, then the console window, on Windows.
 */
#include "console/platform.hpp"
#include "platform/windows/console_window.hpp"
#include "platform/windows/terminal.hpp"

void startUp() {
  prepareTerminal();
  prepareConsoleWindow();
}
