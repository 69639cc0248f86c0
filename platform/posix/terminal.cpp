#include "console/terminal.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <unistd.h>

namespace {

// Input comes in pieces of at most a line; a line longer than this is taken a piece at a time,
// so no entry, however long, is ever held whole.
char pending[4096];
std::size_t nextPending = 0;
std::size_t endPending = 0;
bool inputEnded = false;

// Whether the cursor stands inside a line: after a prompt, say, or after a line ended by the
// end-of-input key. The echo of typed input moves the cursor as much as our own output does.
bool cursorInLine = false;
const bool inputEchoes = isatty(STDIN_FILENO);

void fetchInput() {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, pending, sizeof pending);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      // A hung-up terminal reports an error rather than the end; either way nothing more comes.
      inputEnded = true;
      return;
    }
    nextPending = 0;
    endPending = static_cast<std::size_t>(got);
    if (inputEchoes) {
      cursorInLine = pending[endPending - 1] != '\n';
    }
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
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0 && errno == EPIPE) {
      // Nobody reads the dialogue any more (and the signal that would end us is ignored): going
      // on would only take the input unseen.
      std::exit(1);
    }
    if (put <= 0) {
      return; // the dialogue goes on whether or not the screen took it
    }
    cursorInLine = bytes[static_cast<std::size_t>(put) - 1] != '\n';
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void leaveTerminal() {
  if (cursorInLine && isatty(STDOUT_FILENO)) {
    writeOutput("\n");
  }
}

void endAtEndOfInput() {
  leaveTerminal();
  std::exit(1);
}
