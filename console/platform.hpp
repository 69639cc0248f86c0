#pragma once

// What a platform gives the console: its start-up, the terminal (the one place that reads the
// keyboard and writes the screen) and the system's clock. These are all a port defines, each
// platform in platform/NAME/: start_up.cpp, terminal.cpp and clock.cpp; the tests link scripted
// ones in their place (tests/support/scripted_console.cpp, and the fuzzer its own). Nothing else
// of a platform is called from console/, drill/ or main.cpp.
//
// What the console gives a platform, to call from these: noteShown and startLineIfInOne
// (console/line_start.hpp), for a terminal whose cursor stays where the program leaves it;
// exitStatus (console/ending.hpp), the status of each ending.

#include "console/ending.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

// --- The start-up ---------------------------------------------------------------------------

// Runs once before main, as the start-up support of a console program runs: it readies the
// console, in the order the platform needs; the clock already counts (console/start.hpp).
// main.cpp runs it through startConsole, so that no build of the program can leave it out;
// nothing else the platform holds may be set up by the order of definitions in its files.
void startUp();

// --- The terminal ---------------------------------------------------------------------------

// Waits for the next input and puts at most room bytes of it into into, giving how many: a line
// typed at a terminal, or what a pipe or a file holds, with lines ended by "\n" alone on every
// platform. 0 once the input has ended; it is not asked again then. The room is always enough
// for a typed line of 512 characters and its line break, so a terminal may hand such a line over
// whole. A terminal that echoes what is typed passes the echo to noteShown. The reads take the
// input through console/input.hpp, which holds what readInput has handed over.
std::size_t readInput(char* into, std::size_t room);

// Shows the bytes on the screen before it returns, and passes what it showed to noteShown. When
// they cannot be shown, the program ends with Ending::outputFailed.
void writeOutput(std::string_view bytes);

// Called once the farewell has been said, as main returns 0.
// - A POSIX terminal, and a Windows console shared with a shell: the shell's prompt starts on a
//   line of its own (startLineIfInOne); a pipe or a file gets nothing more.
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

// --- The clock ------------------------------------------------------------------------------

// The system's clock of real time in milliseconds, from a start of its own; it never goes back
// while the program runs. The console counts from its reading at startClock, and wraps the count
// the same way on every platform (console/clock.hpp).
std::int64_t monotonicMilliseconds();

// Sleeps for at least this many milliseconds, a sleep that uses no processor time and leaves the
// input to wait for the next read; nothing for none or fewer. The drill's pause sleeps with it.
void sleepMilliseconds(std::int32_t milliseconds);
