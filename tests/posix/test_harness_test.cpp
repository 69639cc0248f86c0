// The harness starts each program under test the same, whatever state the test process is in:
// with SIGPIPE handled as asked, and the test process's own handling of it left as it was.

#include "tests/support/child_process.hpp"
#include "tests/support/dialogue_text.hpp"
#include "tests/support/piped_drill.hpp"
#include "tests/support/pty_session.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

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
  struct sigaction now {};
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
      PtySession drill;
      ASSERT_TRUE(waitFor(drill, dialogue::PROMPT)) << drill.screen;
      EXPECT_FALSE(ignoresBrokenPipes(drill.pid)) << "in a terminal";
    }
    for (const bool asked : {false, true}) {
      PipedDrill drill = startPiped(asked);
      ASSERT_TRUE(waitForOutput(drill, dialogue::PROMPT)) << drill.shown;
      EXPECT_EQ(ignoresBrokenPipes(drill.pid), asked) << "on pipes, asked to ignore: " << asked;
      close(drill.input);
      close(drill.output);
      waitForPipedEnd(drill, 2s);
    }
    runPiped("4\n");
    EXPECT_EQ(testIgnoresBrokenPipes(), testIgnores) << "the test's own handling changed";
  }
  EXPECT_FALSE(testIgnoresBrokenPipes()) << "the test's own handling was not given back";
}

} // namespace
