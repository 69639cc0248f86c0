#include "platform/windows/terminal.hpp"

#include "console/line_start.hpp"
#include "console/platform.hpp"
#include "platform/windows/console_window.hpp"

#include <algorithm>
#include <cstddef>
#include <windows.h>

// The standard handles are read and written with the Win32 file and console calls themselves:
// the C runtime's text mode would turn "\n" into "\r\n" on a pipe, take byte 26 as the end of a
// file and report a closed pipe as a bad argument.

namespace {

// The standard handles, and whether each is a console; prepareTerminal finds them out.
HANDLE input = nullptr;
HANDLE output = nullptr;
bool inputIsConsole = false;
bool outputIsConsole = false;

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// The console's Ctrl+Z: in a typed line it ends the input, after the characters before it.
constexpr char END_OF_INPUT_KEY = 26;

// Nothing more comes from the input: its end, Ctrl+Z, or an input that cannot be read.
bool sourceEnded = false;
// A carriage return that ended the last piece read; whether it goes with a line feed only the
// next piece can tell.
bool returnHeld = false;

// A line typed in the console, as far as Ctrl+Z if it holds one.
std::size_t readTypedLine(char* into, DWORD room) {
  DWORD got = 0;
  for (;;) {
    if (ReadConsoleA(input, into, room, &got, nullptr)) {
      if (got > 0) {
        break;
      }
    } else if (GetLastError() != ERROR_OPERATION_ABORTED) {
      sourceEnded = true; // the console has gone
      return 0;
    }
    // Ctrl+C broke the read off, and its handler is ending the program on a thread of its own.
    Sleep(100);
  }
  // The console echoed the line, and Enter, which ends it, moved the cursor to a line start.
  noteShown({into, got});
  char* const end = into + got;
  char* const endKey = std::find(into, end, END_OF_INPUT_KEY);
  if (endKey != end) {
    sourceEnded = true;
  }
  return static_cast<std::size_t>(endKey - into);
}

// Bytes from a pipe or a file, every one as it is.
std::size_t readBytes(char* into, DWORD room) {
  DWORD got = 0;
  for (;;) {
    // A message on a message pipe may be longer than the room: the rest comes with the next read.
    if (!ReadFile(input, into, room, &got, nullptr) && GetLastError() != ERROR_MORE_DATA) {
      got = 0; // a pipe whose writer has gone, or an input that cannot be read
      break;
    }
    // A file ends where a read finds nothing more. On a pipe a read of nothing is the writer's
    // write of nothing, and the pipe ends only as the writer goes; only a pipe can be peeked at,
    // and only while its writer is there. Wine gives the end of a Linux pipe as a read of
    // nothing too, on a pipe that cannot be peeked at.
    if (got > 0 || !PeekNamedPipe(input, nullptr, 0, nullptr, nullptr, nullptr)) {
      break;
    }
  }
  if (got == 0) {
    sourceEnded = true;
  }
  return got;
}

// Drops each carriage return that comes right before a line feed, so that lines ended the
// Windows way read as lines ended the POSIX way; gives the length left.
std::size_t dropReturnsBeforeLineFeeds(char* bytes, std::size_t length) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!(bytes[i] == '\r' && i + 1 < length && bytes[i + 1] == '\n')) {
      bytes[kept++] = bytes[i];
    }
  }
  return kept;
}

} // namespace

void prepareTerminal() {
  input = GetStdHandle(STD_INPUT_HANDLE);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  inputIsConsole = isConsole(input);
  outputIsConsole = isConsole(output);
}

// The console hands over a typed line at a time, a pipe or a file as much as there is; lines
// ended the Windows way come as lines ended the POSIX way.
std::size_t readInput(char* into, std::size_t room) {
  std::size_t length = 0;
  while (length == 0 && !sourceEnded) {
    if (returnHeld) {
      into[length++] = '\r';
      returnHeld = false;
    }
    const DWORD space = static_cast<DWORD>(std::min<std::size_t>(room - length, 1U << 20));
    length +=
        inputIsConsole ? readTypedLine(into + length, space) : readBytes(into + length, space);
    length = dropReturnsBeforeLineFeeds(into, length);
    if (!sourceEnded && length > 0 && into[length - 1] == '\r') {
      --length;
      returnHeld = true;
    }
  }
  return length;
}

void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
    DWORD put = 0;
    if (!WriteFile(output, bytes.data(), size, &put, nullptr) || put == 0) {
      // Nobody reads the dialogue any more, or nothing can show it.
      endProgram(Ending::outputFailed);
    }
    noteShown(bytes.substr(0, put));
    bytes.remove_prefix(put);
  }
}

void leaveTerminal() {
  if (hasConsoleOfItsOwn()) {
    stayInactiveUntilClosed(); // the farewell stays in sight, the cursor right after it
  }
  if (outputIsConsole) {
    startLineIfInOne();
  }
}

void endProgram(Ending ending) {
  if (ending == Ending::inputEnded && outputIsConsole) {
    startLineIfInOne();
  }
  ExitProcess(static_cast<UINT>(exitStatus(ending)));
}
