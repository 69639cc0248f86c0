#include "console/terminal.hpp"

#include <emscripten.h>

#include <cstddef>
#include <cstdlib>

// The console window of the page (console_window.js) types the lines and shows the text; this
// side holds the line that the reads take, as a terminal's driver would.

namespace {

// How waitForLine reports besides the line's length.
constexpr int INPUT_ENDS = 0x10000; // the line is the last: the input ends after it
constexpr int WINDOW_CLOSED = -1;   // the user ended the drill with Ctrl+C or Ctrl+Break
constexpr int CLOSED_STATUS = 255;  // as when the console window is closed while the drill runs

// A typed line holds at most 512 characters, and its line break.
char pending[520];
std::size_t nextPending = 0;
std::size_t endPending = 0;
bool inputEnded = false;

// Waits, without holding the page, until the user has typed a line into the console window.
EM_ASYNC_JS(int, waitForLine, (char* line, int room),
            { return await Module.consoleWindow.readLine(line, room); });

EM_JS(void, showOnConsole, (const char* bytes, std::size_t length),
      { Module.consoleWindow.write(bytes, length); });

EM_JS(bool, consoleClosed, (), { return Module.consoleWindow.closed(); });

EM_JS(void, markInactive, (), { Module.consoleWindow.endedByItself(); });

[[noreturn]] void endAsClosed() {
  std::exit(CLOSED_STATUS);
}

void fetchInput() {
  const int got = waitForLine(pending, static_cast<int>(sizeof pending));
  if (got == WINDOW_CLOSED) {
    endAsClosed();
  }
  nextPending = 0;
  endPending = static_cast<std::size_t>(got & (INPUT_ENDS - 1));
  inputEnded = (got & INPUT_ENDS) != 0;
}

} // namespace

int peekInput() {
  while (nextPending == endPending) {
    if (inputEnded) {
      return END_OF_INPUT;
    }
    fetchInput();
  }
  return static_cast<unsigned char>(pending[nextPending]);
}

void takeInput() {
  if (nextPending < endPending) {
    ++nextPending;
  }
}

void writeOutput(std::string_view bytes) {
  // A drill ended by Ctrl+C during a pause writes nothing more: it ends at its next word.
  if (consoleClosed()) {
    endAsClosed();
  }
  showOnConsole(bytes.data(), bytes.size());
}

void leaveTerminal() {
  markInactive();
}

void endAtEndOfInput() {
  markInactive();
  std::exit(1);
}
