/*
 * Runs single timed problems against a scripted console and clock, so that answers, verdicts and
 * elapsed time are under the tests' control. Each problem needs the script reset, the answer
 * supplied and the generator seeded before doProblem is called, since console and generator are
 * state shared between tests. doProblem hands its results back through the arguments it changes,
 * maxLeft and the tallies, and the tests compare these, and where it matters the screen, with the
 * expected values and the texts built by dialogue.
 */
#include "drill/generator.hpp"
#include "drill/problem.hpp"
#include "tests/support/dialogue.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using dialogue::late;
using dialogue::LATE_BUT_RIGHT;
using dialogue::lateAndWrong;
using dialogue::RIGHT;
using dialogue::wrong;

// The starting values all differ, so a tally raised in another's place shows up. The field order
// matters too: the cases at the limits fill this struct by position.
struct Tallies {
  std::int16_t numRight = 3;
  std::int16_t numWrong = 4;
  std::int32_t cumRight = 10;
  std::int32_t cumWrong = 20;
  std::int32_t cumProblems = 30;
};

// With the generator seeded with 1 and a biggest sum of 99 the first problem is 1 + 0.
std::string askFirstProblem(Tallies& t, std::int16_t numSeconds, const char* answer,
                            std::int32_t afterMs) {
  scripted::reset();
  scripted::type(answer, afterMs);
  seedGenerator(1);
  const std::int16_t biggestSum = 99;
  std::int16_t maxLeft = biggestSum;
  doProblem(biggestSum, numSeconds, maxLeft, t.numRight, t.numWrong, t.cumRight, t.cumWrong,
            t.cumProblems);
  // The addends drawn are taken off what is left: 99 - 1 - 0 = 98.
  EXPECT_EQ(maxLeft, 98);
  return scripted::screen();
}

// A late answer counts as wrong even if its sum is right, so right is false there; paused is set
// only where the sum itself is wrong, late or not.
struct Outcome {
  const char* what;
  std::int16_t numSeconds;
  const char* answer;
  std::int32_t afterMs;
  std::string verdict;
  bool right;
  bool paused;
};

TEST(TimedProblem, JudgesTheAnswerByItsSumAndItsTime) {
  // The limit is inclusive: 6 seconds allow 6000 ms, and 6001 is late. Sums wrap at 16 bits, so
  // 65537 is taken as 65537 - 65536 = 1.
  const Outcome outcomes[] = {
      {"right in time", 6, "1\n", 900, RIGHT, true, false},
      {"right on the limit", 6, "1\n", 6000, RIGHT, true, false},
      {"right 1 ms late", 6, "1\n", 6001, late(6) + LATE_BUT_RIGHT, false, false},
      {"wrong in time", 6, "2\n", 6000, wrong(1, 0), false, true},
      {"wrong 1 ms late", 6, "-1\n", 6001, late(6) + lateAndWrong(1, 0), false, true},
      {"right on a 2-second limit", 2, "1\n", 2000, RIGHT, true, false},
      {"right 1 ms past a 2-second limit", 2, "01\n", 2001, late(2) + LATE_BUT_RIGHT, false, false},
      {"wrap to the right sum", 6, "65537\n", 10, RIGHT, true, false},
      // The system's clock set back an hour while the answer is typed: no time passed.
      {"right as the clock steps back", 6, "1\n", -3'600'000, RIGHT, true, false},
      {"wrong as the clock steps back", 6, "2\n", -3'600'000, wrong(1, 0), false, true},
  };
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.what);
    Tallies t;
    const std::string screen = askFirstProblem(t, o.numSeconds, o.answer, o.afterMs);
    EXPECT_EQ(screen, dialogue::problem(1, 0) + "\n" + o.verdict);
    EXPECT_EQ(t.numRight, o.right ? 4 : 3);
    EXPECT_EQ(t.cumRight, o.right ? 11 : 10);
    EXPECT_EQ(t.numWrong, o.right ? 4 : 5);
    EXPECT_EQ(t.cumWrong, o.right ? 20 : 21);
    EXPECT_EQ(t.cumProblems, 31);
    // A pause adds 4000 ms to the time typed: a wrong answer at 6000 ends at 10000. A clock set
    // back counts as 0, so a wrong answer then ends at 4000.
    EXPECT_EQ(scripted::now(), std::max(o.afterMs, 0) + (o.paused ? 4000 : 0));
  }
}

TEST(TimedProblem, DrawsAddendsWhoseSumStaysWithinTheBiggest) {
  for (const std::int16_t biggestSum : {4, 99}) {
    SCOPED_TRACE(testing::Message() << "biggest sum " << biggestSum);
    scripted::reset();
    seedGenerator(7);
    std::vector<std::pair<int, int>> asked;
    // The answer is worked out from the screen text alone, so a problem shown differently from the
    // one judged would spoil the count of right answers below.
    scripted::setUser([&asked](const std::string& screen) {
      const auto problem = dialogue::problemOnScreen(screen);
      if (!problem) {
        ADD_FAILURE() << "no problem on the screen:\n" << screen;
        return std::optional<scripted::Keys>();
      }
      asked.push_back(*problem);
      return std::optional<scripted::Keys>(
          scripted::Keys{std::to_string(problem->first + problem->second) + "\n"});
    });
    Tallies t;
    for (int i = 0; i < 2000; ++i) {
      // doProblem lowers maxLeft, so it starts afresh each time; otherwise later problems would
      // draw from an ever smaller range.
      std::int16_t maxLeft = biggestSum;
      doProblem(biggestSum, 6, maxLeft, t.numRight, t.numWrong, t.cumRight, t.cumWrong,
                t.cumProblems);
    }
    bool firstWasBiggest = false;
    bool secondWasBiggest = false;
    for (const auto& [first, second] : asked) {
      EXPECT_GE(first, 0);
      EXPECT_GE(second, 0);
      EXPECT_LE(first + second, biggestSum);
      firstWasBiggest = firstWasBiggest || first == biggestSum;
      secondWasBiggest = secondWasBiggest || second == biggestSum;
    }
    EXPECT_TRUE(firstWasBiggest && secondWasBiggest) << "either addend can take the whole range";
    EXPECT_EQ(asked.size(), 2000u);
    EXPECT_EQ(t.cumRight, 10 + 2000) << "every answer was the sum shown, in time";
  }
}

TEST(TimedProblem, TalliesAtTheirLimitWrapInsteadOfOverflowing) {
  struct AtLimit {
    const char* what;
    const char* answer;
    Tallies before;
    Tallies after;
  };
  const std::int16_t max16 = INT16_MAX;
  const std::int16_t min16 = INT16_MIN;
  const std::int32_t max32 = INT32_MAX;
  const std::int32_t min32 = INT32_MIN;
  // One more than 32767 is expected to be -32768, and likewise at 32 bits. cumProblems wraps in
  // both cases, as it counts right and wrong answers alike, while the tallies of the other verdict
  // stay 0.
  const AtLimit cases[] = {
      {"a right answer", "1\n", {max16, 0, max32, 0, max32}, {min16, 0, min32, 0, min32}},
      {"a wrong answer", "2\n", {0, max16, 0, max32, max32}, {0, min16, 0, min32, min32}},
  };
  for (const AtLimit& c : cases) {
    SCOPED_TRACE(c.what);
    Tallies t = c.before;
    askFirstProblem(t, 6, c.answer, 0);
    EXPECT_EQ(t.numRight, c.after.numRight);
    EXPECT_EQ(t.numWrong, c.after.numWrong);
    EXPECT_EQ(t.cumRight, c.after.cumRight);
    EXPECT_EQ(t.cumWrong, c.after.cumWrong);
    EXPECT_EQ(t.cumProblems, c.after.cumProblems);
  }
}

} // namespace
