// The built drill in a real pseudo-terminal: what the user sees, types and gets back.

#include "tests/support/dialogue.hpp"
#include "tests/support/process_usage.hpp"
#include "tests/support/pty_session.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace {

using dialogue::GREETING;
using dialogue::PROMPT;
using dialogue::QUESTION;

struct Problem {
  int first;
  int second;
};

// Waits for the next problem line and reads its addends.
std::optional<Problem> nextProblem(PtySession& drill, std::chrono::milliseconds limit = 5s) {
  if (!waitFor(drill, std::string(dialogue::afterNumbers(dialogue::words::PROBLEM)), limit)) {
    return std::nullopt;
  }
  const auto problem =
      dialogue::problemOnScreen(std::string_view(drill.screen).substr(0, drill.seen));
  if (!problem) {
    return std::nullopt;
  }
  return Problem{problem->first, problem->second};
}

// Answers a set's 50 problems right, but for the wrong ones asked for, which are one too many.
void playSet(PtySession& drill, const std::vector<int>& wrongOnes = {}) {
  std::optional<Problem> problem = nextProblem(drill);
  for (int n = 1; n <= 50; ++n) {
    SCOPED_TRACE(testing::Message() << "problem " << n);
    ASSERT_TRUE(problem) << drill.screen.substr(drill.seen);
    const int sum = problem->first + problem->second;
    const bool wrong = std::find(wrongOnes.begin(), wrongOnes.end(), n) != wrongOnes.end();
    const std::string answer = std::to_string(wrong ? sum + 1 : sum);
    // The pause is timed from before the answer is typed, so that a slow test can only make it
    // look longer, never shorter.
    const auto answered = std::chrono::steady_clock::now();
    typeKeys(drill, answer + "\n");
    if (wrong) {
      ASSERT_TRUE(
          waitFor(drill, answer + "\n\n" + dialogue::wrong(problem->first, problem->second)));
    } else {
      ASSERT_TRUE(waitFor(drill, answer + "\n\n" + dialogue::RIGHT));
    }
    if (n == 50) {
      return;
    }
    problem = nextProblem(drill, 10s);
    if (wrong) {
      // The correct sum stays on the screen, alone, for the four-second pause.
      EXPECT_GE(std::chrono::steady_clock::now() - answered, 4000ms);
    }
  }
}

TEST(DrillInTerminal, PlaysAGameFromGreetingToFarewell) {
  PtySession drill;
  ASSERT_TRUE(waitFor(drill, std::string(GREETING) + PROMPT)) << drill.screen;
  EXPECT_EQ(drill.seen, drill.screen.size()) << "the greeting and the prompt come first";

  typeKeys(drill, "3\n");
  ASSERT_TRUE(waitFor(drill, std::string("3\n\n") + dialogue::REFUSAL + PROMPT));
  typeKeys(drill, "4\n");
  ASSERT_TRUE(waitFor(drill, std::string("4\n\n") + dialogue::FIRST_SET));

  playSet(drill, {1});
  ASSERT_TRUE(waitFor(drill, dialogue::report(49, 1, 98, 50, 49, 1, "98") + QUESTION));
  typeKeys(drill, "y\n");
  ASSERT_TRUE(waitFor(drill, "y\n\n\n" + dialogue::announcement(4)));

  playSet(drill);
  ASSERT_TRUE(waitFor(drill, dialogue::report(50, 0, 100, 100, 99, 1, "99") + QUESTION));
  typeKeys(drill, "n\n");
  EXPECT_EQ(readToEnd(drill), std::string("n\n\n\n") + dialogue::FAREWELL + "\n");
  const std::optional<int> status = waitForEnd(drill);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

enum class Place { biggestSumPrompt, answer, continuationQuestion, pause };

// Brings the drill to where the user is about to quit.
void reach(PtySession& drill, Place place) {
  ASSERT_TRUE(waitFor(drill, PROMPT));
  if (place == Place::biggestSumPrompt) {
    return;
  }
  typeKeys(drill, "4\n");
  if (place == Place::continuationQuestion) {
    playSet(drill);
    ASSERT_TRUE(waitFor(drill, QUESTION));
    return;
  }
  const std::optional<Problem> problem = nextProblem(drill);
  ASSERT_TRUE(problem);
  if (place == Place::pause) {
    typeKeys(drill, std::to_string(problem->first + problem->second + 1) + "\n");
    ASSERT_TRUE(waitFor(drill, dialogue::wrong(problem->first, problem->second)));
  }
}

TEST(DrillInTerminal, EndsAtOnceWhereverTheUserQuits) {
  // The end of input comes alone, or after Enter alone, whose echo leaves the cursor at a line
  // start where the drill's own line break would be one too many; or after Enter typed ahead in
  // the pause, whose echo came before the next problem's line and so leaves the cursor in it.
  enum class Way {
    endOfInputKey,
    endOfInputKeyAfterEnter,
    endOfInputKeyAfterEnterInThePause,
    interruptKey,
    closingTheTerminal
  };
  struct Quitting {
    const char* what;
    Place place;
    Way way;
  };
  const Quitting cases[] = {
      {"end of input at the biggest-sum prompt", Place::biggestSumPrompt, Way::endOfInputKey},
      {"end of input at an answer", Place::answer, Way::endOfInputKey},
      {"end of input at the continuation question", Place::continuationQuestion,
       Way::endOfInputKey},
      {"Enter, then end of input, at the biggest-sum prompt", Place::biggestSumPrompt,
       Way::endOfInputKeyAfterEnter},
      {"Enter, then end of input, at an answer", Place::answer, Way::endOfInputKeyAfterEnter},
      {"Enter in the pause, then end of input at the next problem", Place::pause,
       Way::endOfInputKeyAfterEnterInThePause},
      {"Ctrl+C at the biggest-sum prompt", Place::biggestSumPrompt, Way::interruptKey},
      {"Ctrl+C at an answer", Place::answer, Way::interruptKey},
      {"Ctrl+C in the pause", Place::pause, Way::interruptKey},
      {"closing the terminal at an answer", Place::answer, Way::closingTheTerminal},
      {"closing the terminal in the pause", Place::pause, Way::closingTheTerminal},
  };
  for (const Quitting& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession drill;
    reach(drill, c.place);
    switch (c.way) {
    case Way::endOfInputKey:
      typeKeys(drill, "\x04");
      break;
    case Way::endOfInputKeyAfterEnter:
      typeKeys(drill, "\n\x04");
      break;
    case Way::endOfInputKeyAfterEnterInThePause:
      typeKeys(drill, "\n");
      ASSERT_TRUE(nextProblem(drill, 10s)) << drill.screen.substr(drill.seen);
      typeKeys(drill, "\x04");
      break;
    case Way::interruptKey:
      typeKeys(drill, "\x03");
      break;
    case Way::closingTheTerminal:
      hangUp(drill);
      break;
    }
    const auto quit = std::chrono::steady_clock::now();
    const std::optional<int> status = waitForEnd(drill, 2s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_LT(std::chrono::steady_clock::now() - quit, 500ms);
    const std::string rest = readToEnd(drill, 200ms);
    switch (c.way) {
    case Way::endOfInputKey:
    case Way::endOfInputKeyAfterEnter:
    case Way::endOfInputKeyAfterEnterInThePause:
      // The drill's line break, or the echo of Enter: either way the shell's prompt comes next,
      // on a line of its own, with no empty line before it.
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
      EXPECT_EQ(rest, "\n") << "only the line break that puts the shell's prompt on its own line";
      break;
    case Way::interruptKey:
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
      EXPECT_TRUE(rest == "" || rest == "^C") << "the terminal's echo of the key, and no more";
      break;
    case Way::closingTheTerminal:
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
      break;
    }
  }
}

TEST(DrillInTerminal, ReadsAnswersModulo65536) {
  PtySession drill;
  ASSERT_TRUE(waitFor(drill, PROMPT));
  typeKeys(drill, "99\n");
  // Each answer is the sum shown, typed as a number that only its low 16 bits make right.
  const auto typed = [](int sum) {
    return std::vector<std::string>{std::to_string(sum + 65536), std::to_string(sum - 65536),
                                    std::to_string(sum + 4294967296LL),
                                    "+" + std::to_string(sum + 3 * 65536)};
  };
  for (int i = 0; i < 4; ++i) {
    const std::optional<Problem> problem = nextProblem(drill);
    ASSERT_TRUE(problem);
    const std::string answer = typed(problem->first + problem->second)[i];
    typeKeys(drill, answer + "\n");
    EXPECT_TRUE(waitFor(drill, answer + "\n\n" + dialogue::RIGHT))
        << drill.screen.substr(drill.seen);
  }
  // 70000 is 4464, which no sum up to 99 is.
  const std::optional<Problem> problem = nextProblem(drill);
  ASSERT_TRUE(problem);
  typeKeys(drill, "70000\n");
  EXPECT_TRUE(waitFor(drill, "70000\n\n" + dialogue::wrong(problem->first, problem->second)));
}

TEST(DrillInTerminal, SleepsThroughThePause) {
  PtySession drill;
  ASSERT_TRUE(waitFor(drill, PROMPT));
  typeKeys(drill, "4\n");
  const std::optional<Problem> problem = nextProblem(drill);
  ASSERT_TRUE(problem);
  const int sum = problem->first + problem->second;
  typeKeys(drill, std::to_string(sum + 1) + "\n");
  ASSERT_TRUE(waitFor(drill, dialogue::wrong(problem->first, problem->second)));
  const std::optional<std::chrono::nanoseconds> pauseBegan = processorTimeOf(drill.pid);
  ASSERT_TRUE(nextProblem(drill, 10s)) << "the pause ended";
  const std::optional<std::chrono::nanoseconds> pauseEnded = processorTimeOf(drill.pid);
  ASSERT_TRUE(pauseBegan && pauseEnded);
  const std::chrono::nanoseconds used = *pauseEnded - *pauseBegan;
  RecordProperty(
      "pause_processor_microseconds",
      static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(used).count()));
  EXPECT_LT(used, 40ms) << "over 1% of the four-second pause";
}

} // namespace
