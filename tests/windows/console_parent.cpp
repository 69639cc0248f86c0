// console_parent [ignore-ctrl-c] [clear-line-modes] [ctrl-c-when FILE] PROGRAM [ARGUMENT...]: runs
// PROGRAM in this console, as a program that started it there might, and ends with its exit
// status.
//
//   ignore-ctrl-c      ignores Ctrl+C first, which PROGRAM inherits
//   clear-line-modes   leaves the console without line input and echo first
//   ctrl-c-when FILE   presses Ctrl+C for every program in the console once FILE exists
//
// What the parent leaves behind is PROGRAM's to set right: its tests run it here.

#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// The parent stays to report the status, whatever break key reaches the console.
BOOL WINAPI outlastBreaks(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

} // namespace

int main(int argc, char** argv) {
  const char* ctrlCWhen = nullptr;
  int first = 1;
  bool ignoreCtrlC = false;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "ignore-ctrl-c") == 0) {
      ignoreCtrlC = true;
    } else if (std::strcmp(argv[first], "clear-line-modes") == 0) {
      const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
      DWORD mode = 0;
      if (!GetConsoleMode(input, &mode) ||
          !SetConsoleMode(input, mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT))) {
        std::fprintf(stderr, "console_parent: console mode: error %lu\n", GetLastError());
        return 2;
      }
    } else if (std::strcmp(argv[first], "ctrl-c-when") == 0 && first + 1 < argc) {
      ctrlCWhen = argv[++first];
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: console_parent [ignore-ctrl-c] [clear-line-modes] "
                         "[ctrl-c-when FILE] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  SetConsoleCtrlHandler(outlastBreaks, TRUE);
  // Last, so that the handler above does not undo it: the child inherits the flag.
  if (ignoreCtrlC) {
    SetConsoleCtrlHandler(nullptr, TRUE);
  }

  std::string commandLine;
  for (int i = first; i < argc; ++i) {
    commandLine += std::string(i > first ? " \"" : "\"") + argv[i] + "\"";
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::fprintf(stderr, "console_parent: %s: error %lu\n", argv[first], GetLastError());
    return 2;
  }
  while (WaitForSingleObject(child.hProcess, 50) == WAIT_TIMEOUT) {
    if (ctrlCWhen && GetFileAttributesA(ctrlCWhen) != INVALID_FILE_ATTRIBUTES) {
      ctrlCWhen = nullptr;
      // Windows sends it to every program in the console. Wine sends it to the caller's
      // process group only, and starts a program that inherits ignore-ctrl-c in a group of its
      // own, apart from the terminal, whose Ctrl+C then never reaches it: so that group too.
      if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ||
          !GenerateConsoleCtrlEvent(CTRL_C_EVENT, child.dwProcessId)) {
        std::fprintf(stderr, "console_parent: Ctrl+C: error %lu\n", GetLastError());
      }
    }
  }
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  ExitProcess(status);
}
