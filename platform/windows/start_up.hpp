#pragma once

// The terminal's part of the start-up on Windows, which start_up.cpp runs; the clock's and the
// console window's are declared with the rest of theirs.

// Finds out the standard handles, and whether each is a console.
void prepareTerminal();
