#pragma once

// The program's start, before main: what the console needs first, then the platform's own.

// Starts the clock (startClock), then runs the platform's startUp (console/platform.hpp), so that
// no platform's start-up can forget the clock or read it before it counts.
void startConsole();
