// message_pipe PROGRAM MESSAGE...: runs PROGRAM with its standard input the reading end of a
// message pipe, writes each MESSAGE to it as one message, given in hex ("" makes a zero-length
// write), closes it, and ends with PROGRAM's exit status.
//
// A message pipe hands over each write as a read of its own, however quickly they come, so a
// zero-length write reaches the reader as a read of 0 bytes while the writer is still there.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

std::string fromHex(const char* hex) {
  std::string bytes;
  for (; hex[0] && hex[1]; hex += 2) {
    const char digits[] = {hex[0], hex[1], '\0'};
    bytes += static_cast<char>(std::strtoul(digits, nullptr, 16));
  }
  return bytes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: message_pipe PROGRAM MESSAGE...\n");
    return 2;
  }
  // A name of its own, whatever else runs beside it.
  const std::wstring name =
      L"\\\\.\\pipe\\addition-drill-message-pipe-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE writer = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, 4096, 4096, 0, nullptr);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE reader = CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0,
                                    &inherited, OPEN_EXISTING, 0, nullptr);
  DWORD readMode = PIPE_READMODE_MESSAGE;
  if (writer == INVALID_HANDLE_VALUE || reader == INVALID_HANDLE_VALUE ||
      !SetNamedPipeHandleState(reader, &readMode, nullptr, nullptr)) {
    std::fprintf(stderr, "message_pipe: pipe: error %lu\n", GetLastError());
    return 2;
  }

  // The program's output is this one's, handed down as a handle it inherits.
  const auto inheritable = [](DWORD which) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(which), GetCurrentProcess(), &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
  };
  std::string commandLine = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = reader;
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::fprintf(stderr, "message_pipe: %s: error %lu\n", argv[1], GetLastError());
    return 2;
  }
  CloseHandle(reader);

  for (int i = 2; i < argc; ++i) {
    const std::string message = fromHex(argv[i]);
    DWORD put = 0;
    if (!WriteFile(writer, message.data(), static_cast<DWORD>(message.size()), &put, nullptr)) {
      std::fprintf(stderr, "message_pipe: write: error %lu\n", GetLastError());
      break;
    }
  }
  // Everything written is read before the pipe closes.
  FlushFileBuffers(writer);
  CloseHandle(writer);

  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
