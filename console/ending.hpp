#pragma once

// The ways the program ends, each named once for what it means, with the exit status it gives
// on every platform.

enum class Ending {
  farewellSaid, // the game is over: the user declined another set
  inputEnded,   // a read needed more than the input held
  outputFailed, // nothing can show the dialogue any more: going on would take the input unseen
  closedByUser, // Ctrl+C, Ctrl+Break or the console's close, while the drill runs
};

// -1 for a console the user closed: Windows keeps it as 4294967295, and where only its low byte
// is kept, as by a POSIX shell or the page, it reads 255.
constexpr int exitStatus(Ending ending) {
  switch (ending) {
  case Ending::farewellSaid:
    return 0;
  case Ending::inputEnded:
  case Ending::outputFailed:
    return 1;
  case Ending::closedByUser:
    return -1;
  }
  return 1;
}
