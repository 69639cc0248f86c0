// Shows what the reads of the Windows terminal see: after "reads: ", every byte that peekInput
// gives, as two hex digits and a blank, then "end" once the input has ended. Written in hex so that
// a carriage return or a line feed in the input cannot be mistaken for the line ends of the output.
//
// The drill itself cannot show these bytes: its reads take a carriage return for white space,
// so whether one reaches them changes nothing it writes.

#include "console/input.hpp"
#include "console/platform.hpp"

#include <cstdio>

int main() {
  startUp(); // the standard handles found, as the drill's start-up finds them
  // Written before the first read, as the drill's greeting is: wine's console host is ready for
  // typing only once something has been written.
  writeOutput("reads: ");
  for (int c = peekInput(); c != END_OF_INPUT; c = peekInput()) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned>(c));
    writeOutput(hex);
    takeInput();
  }
  writeOutput("end\n");
  return 0;
}
