// Which clocks the built drill reads: the calendar time seeds its problems, and a clock that never
// goes back times the answers and the pauses, up to the moment the answer's line break is shown.

#include "tests/support/dialogue.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/scratch_file.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using dialogue::PROMPT;

// The drill with its calendar time moved by libfaketime, as set by these settings; its clock
// that never goes back is left true unless monotonicToo.
std::string drillWithFakeTime(const std::string& settings, bool monotonicToo = false) {
  // A drill built with AddressSanitizer wants its runtime first, before any preloaded library.
  const std::string sanitizerOptions =
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
  return sanitizerOptions + "TZ=UTC LD_PRELOAD='" + FAKETIME_LIBRARY + "' " +
         (monotonicToo ? "" : "DONT_FAKE_MONOTONIC=1 ") + settings + " exec \"$DRILL\"";
}

// Waits for the next problem and gives its sum; nothing if none comes.
std::optional<int> nextSum(PtySession& drill, std::chrono::milliseconds limit = 5s) {
  if (!waitFor(drill, std::string(dialogue::afterNumbers(dialogue::words::PROBLEM)), limit)) {
    return std::nullopt;
  }
  const auto problem =
      dialogue::problemOnScreen(std::string_view(drill.screen).substr(0, drill.seen));
  if (!problem) {
    return std::nullopt;
  }
  return problem->first + problem->second;
}

// The first three problems of a game started at this calendar time, with a biggest sum of 99.
std::vector<std::string> firstProblemsAt(const std::string& calendarTime) {
  PtySession drill(ShellCommand{drillWithFakeTime("FAKETIME='@" + calendarTime + "'")});
  std::vector<std::string> problems;
  if (!waitFor(drill, PROMPT)) {
    ADD_FAILURE() << drill.screen;
    return problems;
  }
  typeKeys(drill, "99\n");
  for (int i = 0; i < 3; ++i) {
    const std::size_t lineStart = drill.seen;
    const std::optional<int> sum = nextSum(drill);
    if (!sum) {
      ADD_FAILURE() << drill.screen.substr(lineStart);
      break;
    }
    const std::string shown = drill.screen.substr(lineStart, drill.seen - lineStart);
    problems.push_back(shown.substr(shown.rfind('\n') + 1));
    typeKeys(drill, std::to_string(*sum) + "\n");
  }
  return problems;
}

TEST(Clocks, TheCalendarTimeSeedsTheProblems) {
  if (std::string(FAKETIME_LIBRARY).empty()) {
    GTEST_SKIP() << "needs libfaketime";
  }
  // 1767243777 seconds after 1970 began, its low 16 bits are 1, and a generator seeded with 1
  // asks 1 + 0 first.
  const std::vector<std::string> atSeedOne = firstProblemsAt("2026-01-01 05:02:57");
  ASSERT_EQ(atSeedOne.size(), 3u);
  EXPECT_EQ(atSeedOne[0], dialogue::problem(1, 0));
  EXPECT_EQ(firstProblemsAt("2026-01-01 23:15:13"), atSeedOne)
      << "65536 seconds later the low 16 bits are the same";
  EXPECT_NE(firstProblemsAt("2026-01-01 05:02:58"), atSeedOne) << "a second later";
}

TEST(Clocks, AStepOfEitherClockChangesNoVerdictAndNoPause) {
  if (std::string(FAKETIME_LIBRARY).empty()) {
    GTEST_SKIP() << "needs libfaketime";
  }
  // Forward makes a clock that follows the calendar find an answer late; back makes a pause far
  // from over, whether the calendar steps or the monotonic clock itself (as none really does, but
  // the drill counts such a step as no time passed).
  struct Step {
    const char* what;
    bool monotonicToo;
    bool duringThePause;
    const char* offset;
  };
  const Step steps[] = {
      {"the calendar an hour forward during an answer", false, false, "+3600"},
      {"the calendar an hour back during a pause", false, true, "-3600"},
      {"the monotonic clock an hour back during an answer", true, false, "-3600"},
      {"the monotonic clock an hour back during a pause", true, true, "-3600"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const ScratchFile offset("+0");
    PtySession drill(ShellCommand{drillWithFakeTime(
        "FAKETIME_TIMESTAMP_FILE='" + offset.path + "' FAKETIME_NO_CACHE=1", step.monotonicToo)});
    ASSERT_TRUE(waitFor(drill, PROMPT)) << drill.screen;
    typeKeys(drill, "4\n");
    const std::optional<int> sum = nextSum(drill);
    ASSERT_TRUE(sum);
    // Well after the drill has started to time the answer.
    std::this_thread::sleep_for(200ms);
    const std::string answer = std::to_string(step.duringThePause ? *sum + 1 : *sum);
    if (!step.duringThePause) {
      offset.write(step.offset);
    }
    const auto answered = std::chrono::steady_clock::now();
    typeKeys(drill, answer + "\n");
    if (!step.duringThePause) {
      EXPECT_TRUE(waitFor(drill, answer + "\n\n" + dialogue::RIGHT))
          << drill.screen.substr(drill.seen);
      continue;
    }
    ASSERT_TRUE(waitFor(drill, answer + "\n\n" +
                                   std::string(dialogue::beforeNumbers(dialogue::words::WRONG))))
        << drill.screen.substr(drill.seen);
    std::this_thread::sleep_for(200ms);
    offset.write(step.offset);
    ASSERT_TRUE(nextSum(drill, 10s)) << "the pause went on: " << drill.screen.substr(drill.seen);
    EXPECT_GE(std::chrono::steady_clock::now() - answered, 4000ms) << "the pause was cut short";
  }
}

TEST(Clocks, TheTimeRunsUntilTheAnswersLineBreakIsShown) {
  PtySession drill;
  ASSERT_TRUE(waitFor(drill, PROMPT)) << drill.screen;
  typeKeys(drill, "4\n");
  const std::optional<int> sum = nextSum(drill);
  ASSERT_TRUE(sum);
  // Ctrl+S holds the terminal's output: the right answer is typed at once, but the line break
  // that ends its line reaches the screen only after the limit.
  typeKeys(drill, "\x13" + std::to_string(*sum) + "\n");
  std::this_thread::sleep_for(6500ms);
  typeKeys(drill, "\x11");
  EXPECT_TRUE(
      waitFor(drill, std::to_string(*sum) + "\n\n" + dialogue::late(6) + dialogue::LATE_BUT_RIGHT))
      << drill.screen.substr(drill.seen);
}

} // namespace
