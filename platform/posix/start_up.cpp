#include "console/platform.hpp"

#include <csignal>

// A terminal needs nothing readied: the drill's first write opens nothing, and what the standard
// streams are is asked where it matters. A reader of the output that goes away, such as the end of
// a pipeline that has seen enough, ends the drill as any output that can no longer be written
// does, with status 1, as on Windows: its signal would end it with a status of its own.
void startUp() {
  std::signal(SIGPIPE, SIG_IGN);
}
