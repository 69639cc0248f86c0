#pragma once

// A program under test, the drill unless another is named, run in a pseudo-terminal of its own
// as a user at a terminal would run it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>

using namespace std::chrono_literals;

enum class Echo { on, off };

// A command line for /bin/sh.
struct ShellCommand {
  std::string text;
};

struct PtySession {
  pid_t pid = -1;
  int master = -1;
  // Everything the terminal showed, with its line ends "\r\n" read as "\n", so that it reads as
  // the drill's own "\n"-ended lines and the echo of what was typed; any other "\r" stays.
  std::string screen;
  // Where the next waitFor starts looking.
  std::size_t seen = 0;

  // The drill, in a terminal of 25 rows of 80 columns that echoes what is typed.
  PtySession();
  // With Echo::off the terminal shows only what the program writes.
  explicit PtySession(const char* program, Echo echo = Echo::on);
  // The drill as /bin/sh starts it with this command, in which "$DRILL" names the drill: for its
  // standard streams, signals or environment set up as another program would leave them.
  explicit PtySession(const ShellCommand& command);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
};

void typeKeys(PtySession& session, std::string_view keys);

// Reads what the drill shows until text appears after what earlier waits saw; false if it does not
// appear within the limit or the terminal closes first. On success, what follows the text is left
// for the next wait.
bool waitFor(PtySession& session, std::string_view text, std::chrono::milliseconds limit = 5s);

// Everything shown since the last wait, reading until the terminal closes or the limit passes.
std::string readToEnd(PtySession& session, std::chrono::milliseconds limit = 5s);

// Closes the terminal, as closing its window does.
void hangUp(PtySession& session);

// The drill's wait status once it has ended, or nothing if it runs on past the limit. usage, if
// given, receives the processor time it used.
std::optional<int> waitForEnd(PtySession& session, std::chrono::milliseconds limit = 5s,
                              rusage* usage = nullptr);
