#pragma once

// The terminal the dialogue runs on: the one place that reads the keyboard and writes the screen.
// Each platform gives these in platform/NAME/terminal.cpp; the tests link a scripted terminal
// with the same functions. The reads take the input through console/input.hpp, which holds what
// readInput has handed over.

#include "console/ending.hpp"

#include <cstddef>
#include <string_view>

// Waits for the next input and puts at most room bytes of it into into, giving how many: a line
// typed at a terminal, or what a pipe or a file holds, with lines ended by "\n" alone on every
// platform. 0 once the input has ended; it is not asked again then.
std::size_t readInput(char* into, std::size_t room);

// Shows the bytes on the screen before it returns. When they cannot be shown, the program ends
// with Ending::outputFailed.
void writeOutput(std::string_view bytes);

// Called once the farewell has been said, as main returns 0.
// - A POSIX terminal, and a Windows console shared with a shell: the shell's prompt starts on a
//   line of its own.
// - A Windows console of the drill's own: the window stays open with all its text, its title
//   marked inactive and typing ignored, until the user closes it; the program then ends with the
//   farewell's status, 0. This call never returns there.
// - The web page: the console is marked inactive; the text stays, typing is ignored.
void leaveTerminal();

// Ends the program at once, with the ending's exit status.
// - Ending::inputEnded: the cursor is first left at the start of a line, as leaveTerminal leaves
//   it on a terminal, and the web page is marked inactive; a Windows console of the drill's own
//   does not stay, but closes with the program.
// - Every other end writes nothing more.
[[noreturn]] void endProgram(Ending ending);
