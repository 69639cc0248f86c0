// The built drill fed from pipes with what no learner should type but some will: it must neither
// crash nor hang nor flood its output, and its memory must stay flat.

#include "tests/support/dialogue.hpp"
#include "tests/support/piped_drill.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using dialogue::FIRST_SET;
using dialogue::PROMPT;

std::string everyByteButTheLineBreak() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    if (c != '\n') {
      bytes += static_cast<char>(c);
    }
  }
  return bytes;
}

TEST(HostileInput, NeitherCrashesNorHangsNorFloodsNorGrows) {
  struct Hostile {
    const char* what;
    std::string input;
    bool setStarts; // the biggest sum 4 that follows is taken
  };
  const Hostile cases[] = {
      {"a 10 MB line of letters", std::string(10 << 20, 'x') + "\n4\n", true},
      {"a 10 MB number", std::string(10 << 20, '7') + "\n", false},
      {"a 10 MB line of blanks", std::string(10 << 20, ' ') + "\n4\n", true},
      {"every byte from NUL to 255", everyByteButTheLineBreak() + "\n4\n", true},
      {"control characters", "\x03\x04\x1a\x1b[A\b\x7f\t\r\n4\n", true},
      {"100000 signs", std::string(100000, '-') + "4\n4\n", true},
      {"sums far outside 16 bits", "65636\n-65532\n", true},
      {"a sum 2^32 past 4", "4294967300\n", true},
  };
  // A hang is a run that never ends: the limit is far beyond any run's time, for under qemu, on
  // a loaded machine, the drill takes tens of seconds over 10 MB (a run of the arm64 tests held
  // to two busy cores took more than 20).
  constexpr auto neverEnds = 120s;
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    const PipedRun run = runPiped(c.input, neverEnds);
    ASSERT_TRUE(run.ended) << "still running";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    EXPECT_LT(run.outputBytes, 16384u) << run.output.substr(0, 2000);
    EXPECT_GT(run.peakKilobytes, 0) << "no peak memory to be read";
    EXPECT_LT(run.peakKilobytes, 16 * 1024);
    RecordProperty(c.what, static_cast<int>(run.peakKilobytes));
    EXPECT_NE(run.output.find(PROMPT), std::string::npos);
    if (c.setStarts) {
      EXPECT_NE(run.output.find(std::string(PROMPT) + "\n" + FIRST_SET), std::string::npos);
      EXPECT_TRUE(dialogue::problemOnScreen(run.output)) << "ended at the first problem's answer";
    }
  }
}

// Status 1 as for any output that can no longer be written, whether the drill was started with
// SIGPIPE ignored or as a shell leaves it: never the signal's own end.
TEST(HostileInput, EndsWithStatusOneWhenNobodyReadsItsOutput) {
  for (const bool ignoringBrokenPipes : {false, true}) {
    SCOPED_TRACE(ignoringBrokenPipes ? "with SIGPIPE ignored" : "with SIGPIPE as it comes");
    PipedDrill drill = startPiped(ignoringBrokenPipes);
    ASSERT_TRUE(waitForOutput(drill, PROMPT)) << drill.shown;
    close(drill.output);
    // The drill answers this with its next line, which nobody will read; more input waits.
    ASSERT_EQ(write(drill.input, "4\n1\n2\n3\n", 8), 8);
    const int status = waitForPipedEnd(drill, 2s);
    close(drill.input);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  }
}

} // namespace
