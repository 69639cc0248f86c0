// The built drill with its standard streams as other programs may leave them: an input that cannot
// be read or an output that can no longer be written, streams in non-blocking mode, a terminal that
// hangs up while its hang-up signal is ignored, and the line break the drill leaves behind when the
// input ends.

#include "tests/support/dialogue.hpp"
#include "tests/support/process_usage.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/scratch_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using dialogue::FIRST_SET;
using dialogue::GREETING;
using dialogue::PROMPT;

using dialogue::REFUSAL;

bool exitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The drill in its terminal, with its standard streams set up by a shell command.
std::string drillWith(const std::string& redirections) {
  return "exec \"$DRILL\" " + redirections;
}

// A standard stream that cannot be used: the drill ends with status 1 at once, never waiting for
// what cannot come nor taking input that nobody sees answered.
struct UnusableStream {
  const char* what;
  const char* redirection;
  std::string shown;           // what the terminal shows of the drill
  const char* needs = nullptr; // a device not every system has
};

void PrintTo(const UnusableStream& stream, std::ostream* os) {
  *os << stream.what;
}

class StandardStreamThatCannotBeUsed : public testing::TestWithParam<UnusableStream> {};

TEST_P(StandardStreamThatCannotBeUsed, EndsTheDrillAtOnceWithStatusOne) {
  const UnusableStream& stream = GetParam();
  if (stream.needs != nullptr && access(stream.needs, W_OK) != 0) {
    GTEST_SKIP() << "this system has no " << stream.needs;
  }
  PtySession drill(ShellCommand{drillWith(stream.redirection)});
  // Nothing is typed: a drill that went on would wait for a biggest sum it can never ask for,
  // or retry a read that can never succeed.
  const std::optional<int> status = waitForEnd(drill, 3s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(exitedWith(status, 1)) << *status;
  EXPECT_EQ(readToEnd(drill, 200ms), stream.shown);
}

INSTANTIATE_TEST_SUITE_P(
    StandardStreams, StandardStreamThatCannotBeUsed,
    testing::Values(UnusableStream{"AlwaysFullOutput", ">/dev/full", "", "/dev/full"},
                    UnusableStream{"ClosedOutput", ">&-", ""},
                    // The prompt stays in sight, and the shell's prompt comes on a line of its own.
                    UnusableStream{"ClosedInput", "0<&-", std::string(GREETING) + PROMPT + "\n"},
                    UnusableStream{"FolderAsInput", "</", std::string(GREETING) + PROMPT + "\n"}),
    [](const testing::TestParamInfo<UnusableStream>& info) { return info.param.what; });

TEST(StandardStreams, AnOutputInNonBlockingModeWaitsAndLosesNothing) {
  // A thousand refused sums make far more text than a pipe holds, and its reader starts late.
  std::string refusals;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    refusals += "3\n";
    expected += std::string(PROMPT) + "\n" + REFUSAL;
  }
  const ScratchFile input(refusals);
  // The drill writes into a named pipe and leaves its number in a file, so that its processor
  // time can be read while the reader sleeps. The reader removes the pipe once both have it open.
  const ScratchFile drillNumber("");
  const std::string pipePath = drillNumber.path + ".pipe";
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  PtySession drill(ShellCommand{"\"" NONBLOCKING "\" 1 -- \"$DRILL\" <" + input.path + " >\"" +
                                pipePath + "\" & echo $! >\"" + drillNumber.path + "\"; { rm \"" +
                                pipePath + "\"; sleep 2; cat; } <\"" + pipePath + "\""});
  std::this_thread::sleep_for(500ms); // the pipe is full by now, and the drill waits
  pid_t drillPid = -1;
  std::ifstream(drillNumber.path) >> drillPid;
  const std::optional<std::chrono::nanoseconds> before = processorTimeOf(drillPid);
  std::this_thread::sleep_for(1s);
  const std::optional<std::chrono::nanoseconds> after = processorTimeOf(drillPid);
  EXPECT_EQ(readToEnd(drill, 30s), std::string(GREETING) + expected + PROMPT);
  unlink(pipePath.c_str()); // gone already, unless the drill never started
  ASSERT_TRUE(before && after);
  EXPECT_LT(*after - *before, 100ms) << "it retried the full pipe instead of waiting for it";
}

TEST(StandardStreams, AnInputInNonBlockingModeWaitsForTheUser) {
  PtySession drill(ShellCommand{"exec \"" NONBLOCKING "\" 0 -- \"$DRILL\""});
  ASSERT_TRUE(waitFor(drill, PROMPT)) << drill.screen;
  const std::optional<std::chrono::nanoseconds> before = processorTimeOf(drill.pid);
  std::this_thread::sleep_for(1s); // the user takes a moment
  const std::optional<std::chrono::nanoseconds> after = processorTimeOf(drill.pid);
  typeKeys(drill, "4\n");
  EXPECT_TRUE(waitFor(drill, std::string("4\n\n") + FIRST_SET)) << drill.screen.substr(drill.seen);
  ASSERT_TRUE(before && after);
  EXPECT_LT(*after - *before, 100ms) << "it watched the input instead of waiting for it";
}

TEST(StandardStreams, AHangUpWithItsSignalIgnoredEndsTheDrillWithStatusOne) {
  PtySession drill(ShellCommand{"trap '' HUP; exec \"$DRILL\""});
  ASSERT_TRUE(waitFor(drill, PROMPT)) << drill.screen;
  hangUp(drill);
  const std::optional<int> status = waitForEnd(drill, 3s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(exitedWith(status, 1)) << *status;
}

// Status 1, and the cursor at a line start.
TEST(StandardStreams, TheEndOfTheInputLeavesTheCursorAtALineStart) {
  struct Ending {
    const char* what;
    std::string command;
    std::string fileInput;
    const char* keys;
    const char* afterThePrompt; // what the terminal shows
  };
  const Ending endings[] = {
      {"a partial line, then the end-of-input key twice", drillWith(""), "", "abc\x04\x04",
       "abc\n"},
      {"a whole line, then the end-of-input key", drillWith(""), "", "abc\n\x04", "abc\n"},
      {"input from a file that ends after a line with no number", drillWith("<INPUT"), "abc\n", "",
       "\n"},
      // The shell ends with the drill's status, which a pipeline would give as cat's.
      {"output to a pipe, which gets nothing added",
       "exec 3>&1; exit $({ { \"$DRILL\"; echo $? >&4; } | cat >&3; } 4>&1)", "", "\x04", ""},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    const ScratchFile input(e.fileInput);
    std::string command = e.command;
    if (const std::size_t at = command.find("INPUT"); at != std::string::npos) {
      command.replace(at, 5, input.path);
    }
    PtySession drill(ShellCommand{command});
    ASSERT_TRUE(waitFor(drill, std::string(GREETING) + PROMPT)) << drill.screen;
    typeKeys(drill, e.keys);
    EXPECT_EQ(readToEnd(drill, 3s), e.afterThePrompt);
    const std::optional<int> status = waitForEnd(drill, 3s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(exitedWith(status, 1)) << *status;
  }
}

} // namespace
