#include "console/platform.hpp"

#include "console/line_start.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A terminal echoes a line as it is typed, not as it is read: the bytes of the lines typed ahead
// that were already waiting when the drill last wrote, their echo now before that output. Their
// echo says nothing of where the cursor is once they are read.
std::size_t echoedBeforeLastWrite = 0;

// Takes note of the typed lines waiting to be read, ended by Enter, as the drill is about to write.
void noteTypedAhead() {
  if (!isatty(STDIN_FILENO)) {
    return;
  }
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
    echoedBeforeLastWrite = static_cast<std::size_t>(waiting);
  } else {
    echoedBeforeLastWrite = 0;
  }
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

} // namespace

std::size_t readInput(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, into, room);
    if (got > 0) {
      const auto length = static_cast<std::size_t>(got);
      if (isatty(STDIN_FILENO)) {
        // The terminal echoed the line, or the line as far as Ctrl+D: where it did so after the
        // drill's last output, the echo is where the cursor stands.
        const std::size_t typedAhead = std::min(length, echoedBeforeLastWrite);
        echoedBeforeLastWrite -= typedAhead;
        if (length > typedAhead) {
          noteShown({into + typedAhead, length - typedAhead});
        }
      }
      return length;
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
    return 0;
  }
}

void writeOutput(std::string_view bytes) {
  if (!bytes.empty()) {
    noteTypedAhead();
  }
  while (!bytes.empty()) {
    const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put > 0) {
      // What was written, taken whole from its start: substr would check that start, and its
      // throw belongs to the C++ runtime, which an unoptimised build then loads.
      noteShown({bytes.data(), static_cast<std::size_t>(put)});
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
    // closed or broken.
    endProgram(Ending::outputFailed);
  }
}

// A pipe or a file gets nothing added: only a terminal has a cursor to move.
void leaveTerminal() {
  if (isatty(STDOUT_FILENO)) {
    startLineIfInOne();
  }
}

void endProgram(Ending ending) {
  if (ending == Ending::inputEnded) {
    leaveTerminal();
  }
  std::exit(exitStatus(ending));
}
