#pragma once

// The platform's start-up, run once before main as the start-up support of a console program runs:
// it takes the clock's start reading and readies the console, in the order the platform needs.
// Each platform defines it in platform/NAME/start_up.cpp; main.cpp runs it, so that no build of
// the program can leave it out. Nothing else the platform holds is set up by the order of
// definitions in its files.
void startUp();
