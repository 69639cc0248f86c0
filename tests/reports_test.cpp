/*
 * Calls writeReports with chosen tallies and compares the scripted screen with the text dialogue
 * builds. Two percentages are told apart: the set's, a whole number that is also handed back to
 * the caller, and the game's, which is only written, with up to six significant digits.
 */
#include "drill/reports.hpp"
#include "tests/support/dialogue.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

namespace {

const std::int16_t SET_SIZE = 50;

// Filled by position, with the game's problems before its right answers: {47, 150, 140} is 47
// right in this set and 140 of 150 in the game.
struct Tallies {
  std::int16_t numRight;
  std::int32_t cumProblems;
  std::int32_t cumRight;
};

// The reports after a set with numRight right, in a game at the given tallies.
std::string reportsAfter(const Tallies& t, std::int16_t* percentRight = nullptr) {
  scripted::reset();
  const auto numWrong = static_cast<std::int16_t>(SET_SIZE - t.numRight);
  const std::int32_t cumWrong = t.cumProblems - t.cumRight;
  // No percentage is -1, so a report that failed to store one would be noticed.
  std::int16_t stored = -1;
  writeReports(t.numRight, numWrong, SET_SIZE, t.cumProblems, t.cumRight, cumWrong, stored);
  if (percentRight) {
    *percentRight = stored;
  }
  return scripted::screen();
}

TEST(Reports, ShowTheSetAndTheGameAndKeepTheSetsPercentage) {
  struct Case {
    const char* what;
    Tallies tallies;
    std::string expected;
    std::int16_t percentRight;
  };
  // The set's figure is out of 50, so 47 right gives 47 * 100 / 50 = 94, while the game's 140 of
  // 150 gives 93.3333. The last case needs game tallies wider than 16 bits.
  const Case cases[] = {
      {"a first set all right", {50, 50, 50}, dialogue::report(50, 0, 100, 50, 50, 0, "100"), 100},
      {"a first set none right", {0, 50, 0}, dialogue::report(0, 50, 0, 50, 0, 50, "0"), 0},
      {"a first set 47 right", {47, 50, 47}, dialogue::report(47, 3, 94, 50, 47, 3, "94"), 94},
      {"a third set after 47 and 46",
       {47, 150, 140},
       dialogue::report(47, 3, 94, 150, 140, 10, "93.3333"),
       94},
      {"23 right", {23, 100, 73}, dialogue::report(23, 27, 46, 100, 73, 27, "73"), 46},
      {"40 right after 50: the set's, not the game's",
       {40, 100, 90},
       dialogue::report(40, 10, 80, 100, 90, 10, "90"),
       80},
      {"past 32767 problems",
       {50, 40000, 39000},
       dialogue::report(50, 0, 100, 40000, 39000, 1000, "97.5"),
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int16_t percentRight = -1;
    EXPECT_EQ(reportsAfter(c.tallies, &percentRight), c.expected);
    EXPECT_EQ(percentRight, c.percentRight);
  }
}

TEST(Reports, WriteTheCumulativePercentageToSixDigits) {
  struct Written {
    std::int32_t cumRight;
    std::int32_t cumProblems;
    const char* percentage;
  };
  // Trailing zeros are dropped, and very small values take an exponent. 3197 of 3200 is 99.90625,
  // halfway between two six-digit values, and the one with the even last digit is expected. Here
  // the right answers come before the problems, the reverse of Tallies.
  const Written forms[] = {
      {50, 50, "100"},
      {0, 50, "0"},
      {47, 50, "94"},
      {191, 200, "95.5"},
      {140, 150, "93.3333"},
      {100, 150, "66.6667"},
      {7, 150, "4.66667"},
      {1, 150, "0.666667"},
      {1, 2000, "0.05"},
      {3197, 3200, "99.9062"},
      {1, 32750, "0.00305344"},
      {1, 40000, "0.0025"},
      {1, 3000000, "3.33333e-05"},
  };
  for (const Written& w : forms) {
    SCOPED_TRACE(testing::Message() << w.cumRight << " right of " << w.cumProblems);
    // A set of none right, after which the game's percentage is the only figure not a count.
    EXPECT_EQ(reportsAfter({0, w.cumProblems, w.cumRight}),
              dialogue::report(0, SET_SIZE, 0, w.cumProblems, w.cumRight,
                               w.cumProblems - w.cumRight, w.percentage));
  }
}

} // namespace
