#include "console/platform.hpp"

#include <emscripten.h>

#include <cstddef>
#include <cstdlib>

// The console window of the page (console/window.js) types the lines and shows the text; this
// side hands the typed lines to the reads, as a terminal's driver would. Each crossing into the
// page is one call: the bytes go over as they are, and come back with what became of them.

namespace {

// How waitForLine reports besides the line's length, by the names console/text.js and
// console/window.js give the same values.
constexpr int INPUT_ENDS = 0x10000; // the line is the last: the input ends after it
constexpr int WINDOW_CLOSED = -1;   // the user ended the drill with Ctrl+C or Ctrl+Break

// The line handed over last was the last: the next read gives the end.
bool lastLineGiven = false;

// Waits, without holding the page, until the user has typed a line into the console window.
EM_ASYNC_JS(int, waitForLine, (char* line, int room), {
  const got = await Module.consoleWindow.readLine(room);
  HEAPU8.set(got.bytes, line);
  return got.status;
});

// Shows the bytes, unless the user has ended the drill: then nothing is written, and false told.
EM_JS(bool, showOnConsole, (const char* bytes, std::size_t length),
      { return Module.consoleWindow.write(HEAPU8.subarray(bytes, bytes + length)); });

EM_JS(void, markInactive, (), { Module.consoleWindow.endedByItself(); });

} // namespace

// A typed line holds at most 512 characters and its line break: it always fits the room.
std::size_t readInput(char* into, std::size_t room) {
  if (lastLineGiven) {
    return 0;
  }
  const int got = waitForLine(into, static_cast<int>(room));
  if (got == WINDOW_CLOSED) {
    endProgram(Ending::closedByUser);
  }
  lastLineGiven = (got & INPUT_ENDS) != 0;
  return static_cast<std::size_t>(got & (INPUT_ENDS - 1));
}

void writeOutput(std::string_view bytes) {
  // A drill ended by Ctrl+C during a pause writes nothing more: it ends at its next word.
  if (!showOnConsole(bytes.data(), bytes.size())) {
    endProgram(Ending::closedByUser);
  }
}

void leaveTerminal() {
  markInactive();
}

void endProgram(Ending ending) {
  if (ending == Ending::inputEnded) {
    leaveTerminal();
  }
  // The page reports a status as a POSIX shell sees one: its low byte.
  std::exit(static_cast<unsigned char>(exitStatus(ending)));
}
