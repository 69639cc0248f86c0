#include "drill/generator.hpp"
#include "drill/time_limit.hpp"
#include "tests/support/dialogue.hpp"
#include "tests/support/game_tallies.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

namespace {

const std::int16_t SET_SIZE = 50;

using dialogue::announcement;
using dialogue::congratulation;

// Up to 46 right keeps the limit, 47 or 48 takes off one second and 49 or 50 two, but never below
// 2: 49 right at 3 seconds gives 2. The congratulation comes only when the limit was 2 already.
TEST(TimeLimit, FollowsTheRightAnswersOfTheSetBefore) {
  struct Row {
    int numRight;
    std::int16_t before;
    std::int16_t after;
    bool congratulated;
  };
  const Row rows[] = {
      {0, 6, 6, false},  {46, 6, 6, false}, {46, 5, 5, false}, {46, 4, 4, false}, {46, 3, 3, false},
      {46, 2, 2, false}, {47, 6, 5, false}, {47, 5, 4, false}, {47, 4, 3, false}, {47, 3, 2, false},
      {47, 2, 2, true},  {48, 6, 5, false}, {48, 5, 4, false}, {48, 4, 3, false}, {48, 3, 2, false},
      {48, 2, 2, true},  {49, 6, 4, false}, {49, 5, 3, false}, {49, 4, 2, false}, {49, 3, 2, false},
      {49, 2, 2, true},  {50, 6, 4, false}, {50, 5, 3, false}, {50, 4, 2, false}, {50, 3, 2, false},
      {50, 2, 2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.numRight << " right at " << row.before << " seconds");
    scripted::reset();
    // Out of 50 problems each right answer is worth 2 percent, so 47 right is 94.
    const auto percentRight = static_cast<std::int16_t>(2 * row.numRight);
    const std::int16_t biggestSum = 99;
    std::int16_t numSeconds = row.before;
    EXPECT_EQ(getSeconds(percentRight, numSeconds, SET_SIZE, biggestSum), row.after);
    EXPECT_EQ(numSeconds, row.after);
    EXPECT_EQ(scripted::screen(), row.congratulated ? congratulation(percentRight, 100) : "");
  }
}

TEST(TimeLimit, CongratulatesWithTheNextBiggerSum) {
  for (const std::int16_t biggestSum : {4, 99}) {
    scripted::reset();
    const std::int16_t percentRight = 94;
    std::int16_t numSeconds = 2;
    getSeconds(percentRight, numSeconds, SET_SIZE, biggestSum);
    EXPECT_EQ(scripted::screen(), congratulation(94, biggestSum + 1));
  }
}

TEST(TimeLimit, ShrinksOverAGameAsItsSetsGo) {
  // Set 1: all right at 6 seconds. Set 2: one wrong at 4. Set 3, at 2 seconds: two wrong and
  // one right but late. Set 4: all right, then the game ends.
  const auto answer = [](int n, int first, int second) {
    const int sum = first + second;
    if (n == 60 || n == 110 || n == 120) {
      return scripted::Keys{std::to_string(sum + 3) + "\n", 500};
    }
    if (n == 130) {
      return scripted::Keys{std::to_string(sum) + "\n", 2001};
    }
    return scripted::Keys{std::to_string(sum) + "\n", n > 100 ? 2000 : 3999};
  };
  scripted::reset();
  seedGenerator(5);
  scripted::setUser(scripted::player(answer, {"y\n", "y\n", "y\n", "n\n"}));
  GameTallies game;

  const std::string openings[] = {announcement(6), announcement(4), announcement(2),
                                  congratulation(94, 13) + announcement(2)};
  const std::int16_t percentages[] = {100, 98, 94, 100};
  for (int set = 0; set < 4; ++set) {
    SCOPED_TRACE(testing::Message() << "set " << set + 1);
    const bool more = playSet(game, 12);
    EXPECT_EQ(more, set < 3);
    EXPECT_TRUE(scripted::takeScreen().starts_with(
        openings[set] + std::string(dialogue::beforeNumbers(dialogue::words::PROBLEM))));
    EXPECT_EQ(game.percentRight, percentages[set]);
  }
  EXPECT_EQ(game.cumProblems, 200);
  EXPECT_EQ(game.cumWrong, 4);
}

} // namespace
