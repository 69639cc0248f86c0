#pragma once

// A program under test, the drill unless another is named, with its input and output on pipes,
// as when it is fed from a file or a program.

#include <chrono>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>

using namespace std::chrono_literals;

struct PipedDrill {
  pid_t pid = -1;
  int input = -1;  // what the drill reads
  int output = -1; // what the drill writes
  // What it wrote, as far as waitForOutput has read, and where the next wait starts looking.
  std::string shown;
  std::size_t seen = 0;
};

// Starts the drill with a broken pipe's signal as a shell leaves it, so that the signal ends
// it; with ignoringBrokenPipes it starts as a program does that inherits an ignored SIGPIPE.
// This process's own handling of the signal stays as it was.
PipedDrill startPiped(bool ignoringBrokenPipes = false);
PipedDrill startPipedProgram(const char* program, bool ignoringBrokenPipes = false);

// Reads what the program writes until text appears after what earlier waits saw; false if it
// does not appear within the limit or the output ends first.
bool waitForOutput(PipedDrill& drill, std::string_view text, std::chrono::milliseconds limit = 5s);

struct PipedRun {
  bool ended = false; // within the limit
  int status = 0;
  std::string output; // at most the first outputLimit bytes
  std::size_t outputBytes = 0;
  long peakKilobytes = 0; // once it had taken all the input; 0 where that cannot be read
};

// Feeds the whole input, then ends it, and collects what the drill writes until it ends or the
// limit passes. A drill still running then is killed.
PipedRun runPiped(const std::string& input, std::chrono::milliseconds limit = 20s,
                  std::size_t outputLimit = 1 << 20);

// Waits for a drill started with startPiped to end; its wait status, or -1 past the limit, when
// it is killed.
int waitForPipedEnd(PipedDrill& drill, std::chrono::milliseconds limit, rusage* usage = nullptr);
