#pragma once

// The terminal's part of the start-up on Windows, which start_up.cpp runs before the console
// window's; the rest of the terminal is console/platform.hpp's.

// Finds out the standard handles, and whether each is a console.
void prepareTerminal();
