#include "platform/windows/console_window.hpp"

#include "console/platform.hpp"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <windows.h>

namespace {

// The console window shows at most this many characters of a title.
constexpr DWORD TITLE_LENGTH = 79;

// While the drill runs, the break keys and the close end it at once, with nothing more written;
// the handler runs on a thread of its own, so this ends the program whatever it is doing.
BOOL WINAPI endAtOnce(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
  case CTRL_CLOSE_EVENT:
    endProgram(Ending::closedByUser);
  default:
    return FALSE; // logging off and shutting down end it as they end any console program
  }
}

// After the farewell the break keys do nothing, and closing the window ends the game as it
// should have ended.
BOOL WINAPI endWhenClosed(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
    return TRUE;
  case CTRL_CLOSE_EVENT:
    endProgram(Ending::farewellSaid);
  default:
    return FALSE;
  }
}

bool isTheConsolesOnlyProcess() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes))) == 1;
}

// The program's full path, cut to what the title shows.
void showPathInTitle() {
  wchar_t path[TITLE_LENGTH + 1];
  DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  if (length == 0) {
    return;
  }
  length = std::min(length, TITLE_LENGTH);
  // A character outside the basic plane takes two units; never keep half of one.
  if (length == TITLE_LENGTH && IS_HIGH_SURROGATE(path[length - 1])) {
    --length;
  }
  path[length] = L'\0';
  SetConsoleTitleW(path);
}

// Lines are typed with the console's own editing, echo and break keys, whatever mode the program
// that started the drill left the console in.
void editLinesInConsole() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const DWORD lineEditing = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
  if (GetConsoleMode(input, &mode) && (mode & lineEditing) != lineEditing) {
    SetConsoleMode(input, mode | lineEditing);
  }
}

bool ownConsole = false;

} // namespace

void prepareConsoleWindow() {
  ownConsole = isTheConsolesOnlyProcess();
  // Ctrl+C reaches the handler even when whoever started the drill chose to ignore it, and so
  // left it ignored for the drill too.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(endAtOnce, TRUE);
  if (ownConsole) {
    showPathInTitle();
  }
  editLinesInConsole();
}

namespace {

void markTitleInactive() {
  constexpr wchar_t BEFORE[] = L"(Inactive ";
  constexpr wchar_t AFTER[] = L")";
  wchar_t title[1024];
  const std::size_t before = std::size(BEFORE) - 1;
  const std::size_t room = std::size(title) - before - (std::size(AFTER) - 1);
  const DWORD length = GetConsoleTitleW(title + before, static_cast<DWORD>(room));
  const std::size_t kept = std::min<std::size_t>(length, room - 1);
  std::wmemcpy(title, BEFORE, before);
  std::wmemcpy(title + before + kept, AFTER, std::size(AFTER));
  SetConsoleTitleW(title);
}

} // namespace

bool hasConsoleOfItsOwn() {
  return ownConsole;
}

void stayInactiveUntilClosed() {
  // The new handler comes first in line before the old one goes, so no key finds neither.
  SetConsoleCtrlHandler(endWhenClosed, TRUE);
  SetConsoleCtrlHandler(endAtOnce, FALSE);
  markTitleInactive();
  // Typing goes nowhere: nothing reads the console any more, so no key is echoed or taken. The
  // close comes to the handler on a thread of its own; the wait uses no processor time.
  for (;;) {
    Sleep(INFINITE);
  }
}
