// The harness starts each program under test the same, whatever state the test process is in:
// with SIGPIPE handled as asked, and the test process's own handling of it left as it was. The
// drill ignores SIGPIPE itself, so cat, which leaves it as it found it, shows what the harness
// gave.

#include "tests/support/child_process.hpp"
#include "tests/support/piped_drill.hpp"
#include "tests/support/pty_session.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Whether the running child ignores SIGPIPE, from the mask of ignored signals in /proc.
bool ignoresBrokenPipes(pid_t child) {
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigIgn:")) {
      const unsigned long long ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
      return (ignored >> (SIGPIPE - 1) & 1U) != 0;
    }
  }
  ADD_FAILURE() << "no SigIgn in /proc/" << child << "/status";
  return false;
}

bool testIgnoresBrokenPipes() {
  struct sigaction now = {};
  sigaction(SIGPIPE, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

TEST(TestHarness, StartsChildrenWithBrokenPipesAsAsked) {
  if (!std::ifstream("/proc/self/status")) {
    GTEST_SKIP() << "no /proc to read a child's signal handling from";
  }
  ASSERT_FALSE(testIgnoresBrokenPipes());
  for (const bool testIgnores : {false, true}) {
    SCOPED_TRACE(testIgnores ? "the test ignoring SIGPIPE" : "the test with SIGPIPE as it came");
    std::optional<BrokenPipesIgnored> ignoring;
    if (testIgnores) {
      ignoring.emplace();
    }
    {
      PtySession cat(ShellCommand{"exec cat"});
      typeKeys(cat, "ready\n");
      ASSERT_TRUE(waitFor(cat, "ready\nready\n")) << cat.screen; // the echo, then cat's copy
      EXPECT_FALSE(ignoresBrokenPipes(cat.pid)) << "in a terminal";
    }
    for (const bool asked : {false, true}) {
      PipedDrill cat = startPipedProgram("/bin/cat", asked);
      ASSERT_EQ(write(cat.input, "ready\n", 6), 6);
      ASSERT_TRUE(waitForOutput(cat, "ready\n")) << cat.shown;
      EXPECT_EQ(ignoresBrokenPipes(cat.pid), asked) << "on pipes, asked to ignore: " << asked;
      close(cat.input);
      close(cat.output);
      waitForPipedEnd(cat, 2s);
    }
    runPiped("4\n");
    EXPECT_EQ(testIgnoresBrokenPipes(), testIgnores) << "the test's own handling changed";
  }
  EXPECT_FALSE(testIgnoresBrokenPipes()) << "the test's own handling was not given back";
}

} // namespace
