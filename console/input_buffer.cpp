#include "console/input.hpp"

#include "console/platform.hpp"

#include <cstddef>

namespace {

// Input is taken in pieces of at most this size: a terminal hands over a line at a time, a pipe
// or a file whatever it holds. A longer line is taken a piece at a time, so no entry, however
// long, is ever held whole.
char pending[4096];
std::size_t nextPending = 0;
std::size_t endPending = 0;
bool inputEnded = false;

} // namespace

int peekInput() {
  while (nextPending == endPending) {
    if (inputEnded) {
      return END_OF_INPUT;
    }
    nextPending = 0;
    endPending = readInput(pending, sizeof pending);
    inputEnded = endPending == 0;
  }
  return static_cast<unsigned char>(pending[nextPending]);
}

void takeInput() {
  if (nextPending < endPending) {
    ++nextPending;
  }
}

std::string_view pendingInput() {
  return std::string_view(pending + nextPending, endPending - nextPending);
}

void forgetInput() {
  nextPending = 0;
  endPending = 0;
  inputEnded = false;
}
