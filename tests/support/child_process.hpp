#pragma once

// Starting and ending the programs under test, so that each starts the same whatever state this
// process is in.

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>

using namespace std::chrono_literals;

// The environment the children get; no header declares it on macOS.
extern char** environ;

// Opens the null device on any of standard input, output and error that is closed, as when the
// test runner was started with 0<&-. Otherwise the next pipe or terminal made for a child would
// take that number, and handing it to the child as its own standard stream would close it.
void openStandardStreams();

// While one lives, a write to a pipe that nobody reads any more fails with EPIPE instead of
// ending this process. The handling from before comes back when it goes, so that nothing else
// in this process, nor any child started later, inherits it.
struct BrokenPipesIgnored {
  BrokenPipesIgnored();
  ~BrokenPipesIgnored();
  BrokenPipesIgnored(const BrokenPipesIgnored&) = delete;
  BrokenPipesIgnored& operator=(const BrokenPipesIgnored&) = delete;
  struct sigaction before = {};
};

// The child's wait status once it has ended, or nothing if it runs on past the limit. usage, if
// given, receives the processor time it used. meanwhile is called while it runs, and waits a
// little; by default it only sleeps.
std::optional<int> waitForExit(pid_t child, std::chrono::milliseconds limit,
                               rusage* usage = nullptr,
                               const std::function<void()>& meanwhile = {});
