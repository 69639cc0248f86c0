/*
 * Collects a program's output under a time limit: readUntilShown searches what has been gathered
 * and, while the text is missing, has readSomeOutput poll for more, with timeLeft giving what
 * remains of the limit.
 */
#include "tests/support/program_output.hpp"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline) {
  // Never negative, since poll would take a negative limit as no limit at all.
  return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now()));
}

bool readSomeOutput(int output, std::string& shown, std::chrono::milliseconds limit,
                    bool foldTerminalLineEnds) {
  if (output < 0) {
    return false;
  }
  pollfd ready{output, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
    return true;
  }
  char bytes[4096];
  const ssize_t got = read(output, bytes, sizeof bytes);
  if (got == 0) {
    return false;
  }
  if (got < 0) {
    // A terminal whose other side has closed reports EIO rather than the end.
    return errno == EINTR || errno == EAGAIN;
  }
  for (ssize_t i = 0; i < got; ++i) {
    if (foldTerminalLineEnds && bytes[i] == '\n' && shown.ends_with('\r')) {
      // The carriage return may have come with an earlier read, so it is looked for in shown, not
      // in bytes.
      shown.back() = '\n';
    } else {
      shown += bytes[i];
    }
  }
  // A line end cut in two by the size of the read: its line feed follows at once.
  if (foldTerminalLineEnds && shown.ends_with('\r')) {
    return readSomeOutput(output, shown, 100ms, true);
  }
  return true;
}

bool readUntilShown(int output, std::string& shown, std::size_t& seen, std::string_view text,
                    std::chrono::milliseconds limit, bool foldTerminalLineEnds) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Searching from the old seen each time finds a text that arrives split over two reads; on
    // failure seen stays put.
    const std::size_t found = shown.find(text, seen);
    if (found != std::string::npos) {
      seen = found + text.size();
      return true;
    }
    if (timeLeft(deadline) == 0ms ||
        !readSomeOutput(output, shown, timeLeft(deadline), foldTerminalLineEnds)) {
      return false;
    }
  }
}
