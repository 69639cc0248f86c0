#include "console/terminal.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace {

// Input is taken in pieces of at most this size: a terminal hands over a line at a time, a pipe
// or a file whatever it holds. A longer line is taken a piece at a time, so no entry, however
// long, is ever held whole.
char pending[4096];
std::size_t nextPending = 0;
std::size_t endPending = 0;
bool inputEnded = false;

// Whether the cursor stands inside a line: after a prompt, say, or after a line ended by the
// end-of-input key. The echo of typed input moves the cursor as much as our own output does.
bool cursorInLine = false;
const bool inputEchoes = isatty(STDIN_FILENO);

// The one way out when the dialogue cannot go on: the input has ended, or the screen can no
// longer be written. Nothing more is shown.
[[noreturn]] void endUnfinished() {
  std::exit(1);
}

// A standard stream shared with the shell may have been left in non-blocking mode by another
// program; then the drill waits here until the stream is ready, as a blocking one would.
void waitUntilReady(int stream, short events) {
  pollfd ready{stream, events, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

bool wouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

void fetchInput() {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, pending, sizeof pending);
    if (got > 0) {
      nextPending = 0;
      endPending = static_cast<std::size_t>(got);
      if (inputEchoes) {
        cursorInLine = pending[endPending - 1] != '\n';
      }
      return;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0 && wouldBlock(errno)) {
      waitUntilReady(STDIN_FILENO, POLLIN);
      continue;
    }
    // A read of nothing is the end of the input. An error, such as a hung-up terminal's, ends it
    // as surely: nothing more will come.
    inputEnded = true;
    return;
  }
}

} // namespace

int peekInput() {
  if (nextPending == endPending && !inputEnded) {
    fetchInput();
  }
  if (inputEnded) {
    return END_OF_INPUT;
  }
  return static_cast<unsigned char>(pending[nextPending]);
}

void takeInput() {
  if (nextPending < endPending) {
    ++nextPending;
  }
}

void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put > 0) {
      cursorInLine = bytes[static_cast<std::size_t>(put) - 1] != '\n';
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0 && wouldBlock(errno)) {
      waitUntilReady(STDOUT_FILENO, POLLOUT);
      continue;
    }
    // Nobody can see the dialogue any more: its reader has gone, the disc is full, the screen is
    // closed or broken. Going on would only take the input unseen.
    endUnfinished();
  }
}

void leaveTerminal() {
  if (cursorInLine && isatty(STDOUT_FILENO)) {
    writeOutput("\n");
  }
}

void endAtEndOfInput() {
  leaveTerminal();
  endUnfinished();
}
