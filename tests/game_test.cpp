#include "drill/game.hpp"
#include "drill/generator.hpp"
#include "tests/support/dialogue.hpp"
#include "tests/support/game_tallies.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

namespace {

using dialogue::PROMPT;
using dialogue::REFUSAL;

TEST(BiggestSumPrompt, RefusesSumsOutsideFourToNinetyNine) {
  struct Entries {
    const char* typed;
    std::int16_t accepted;
    int refusals;
  };
  // An entry is refused for its value after reading: 65536 reads as 0, so the third case has five
  // refusals. Blank lines and a line such as "abc" hold no number, so the read itself passes over
  // them and no refusal is shown. 0x63 is 99 in hexadecimal.
  const Entries cases[] = {
      {"4\n", 4, 0},         {"99\n", 99, 0},        {"3\n100\n0\n-5\n65536\n4\n", 4, 5},
      {"\n  \n50\n", 50, 0}, {"abc\n0x63\n", 99, 0},
  };
  for (const Entries& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed \"" << c.typed << "\"");
    scripted::reset();
    scripted::type(c.typed);
    std::string expected;
    for (int i = 0; i < c.refusals; ++i) {
      // Typed keys do not appear on the scripted screen, so each prompt is followed directly by
      // the line break the program writes.
      expected += std::string(PROMPT) + "\n" + REFUSAL;
    }
    expected += std::string(PROMPT) + "\n";
    EXPECT_EQ(getBiggestSum(), c.accepted);
    EXPECT_EQ(scripted::screen(), expected);
  }
}

TEST(BiggestSumPrompt, LeavesTheRestOfTheLineForTheFirstProblem) {
  scripted::reset();
  scripted::type("12 7\n");
  EXPECT_EQ(getBiggestSum(), 12);
  // The read stops at the first character after the number, so the 7 stays pending and would
  // answer the first problem.
  EXPECT_EQ(scripted::unread(), " 7\n");
}

// The end of the input ends the program, which a test sees only from a child process; where there
// are none, as under node, the test is skipped and says so.
TEST(BiggestSumPrompt, EndOfInputEndsTheProgram) {
#if GTEST_HAS_DEATH_TEST
  scripted::reset();
  // The 3 is refused, so the prompt asks again and meets the end of the input there.
  scripted::type("3\n");
  EXPECT_EXIT(getBiggestSum(), testing::ExitedWithCode(1), "");
#else
  GTEST_SKIP() << "no child processes here, in which to see the program end";
#endif
}

TEST(ContinuationQuestion, GoesOnOnlyForALowerCaseY) {
  struct Answer {
    const char* typed;
    bool more;
  };
  // Only the first letter after any white space decides, so "yes" goes on just as "y" does.
  const Answer answers[] = {{"y\n", true},  {"  y\n", true}, {"\n\ny\n", true}, {"yes\n", true},
                            {"Y\n", false}, {"n\n", false},  {"N\n", false},    {"x\n", false},
                            {"1\n", false}, {"no\n", false}};
  for (const Answer& a : answers) {
    SCOPED_TRACE(testing::Message() << "answered \"" << a.typed << "\"");
    scripted::reset();
    scripted::type(a.typed);
    EXPECT_EQ(wantMore(), a.more);
    // The question appears once even for answers such as "x": anything but y is a no, not a reason
    // to ask again.
    EXPECT_EQ(scripted::screen(), std::string(dialogue::QUESTION) + "\n\n");
  }
}

TEST(Set, AnnouncesTheLimitThenAsksFiftyProblemsAndCarriesTheTalliesOn) {
  scripted::reset();
  seedGenerator(1);
  std::vector<std::pair<int, int>> asked;
  // Every fifth answer is wrong; every seventh comes a millisecond late.
  scripted::setUser(scripted::player(
      [&asked](int n, int first, int second) {
        asked.emplace_back(first, second);
        const int answer = first + second + (n % 5 == 0 ? 1 : 0);
        return scripted::Keys{std::to_string(answer) + "\n", n % 7 == 0 ? 6001 : 6000};
      },
      {"y\n", "n\n"}));
  GameTallies g;

  EXPECT_TRUE(playSet(g, 99));
  const std::string firstSet = scripted::takeScreen();
  EXPECT_TRUE(firstSet.starts_with(dialogue::FIRST_SET + dialogue::problem(1, 0) + "\n"));
  EXPECT_TRUE(firstSet.ends_with(std::string(dialogue::QUESTION) + "\n\n"));
  EXPECT_EQ(asked.size(), 50u);
  // Problems 1 to 50: 10 wrong (5, 10, ...), 7 late (7, 14, ...), 35 a late wrong one.
  EXPECT_EQ(g.cumProblems, 50);
  EXPECT_EQ(g.cumWrong, 10 + 7 - 1);
  EXPECT_EQ(g.cumRight, 50 - 16);

  EXPECT_FALSE(playSet(g, 99));
  EXPECT_EQ(asked.size(), 100u);
  EXPECT_EQ(g.cumProblems, 100);
  EXPECT_EQ(g.cumRight + g.cumWrong, 100);
  EXPECT_EQ(g.numSeconds, 6);
}

TEST(Set, DrawsEveryFirstAddendFromTheWholeRange) {
  // Were the bound left at what the problem before left over, no first addend could exceed the
  // biggest sum less the first addend before it.
  scripted::reset();
  seedGenerator(3);
  std::vector<int> firstAddends;
  scripted::setUser(scripted::player(
      [&firstAddends](int, int first, int second) {
        firstAddends.push_back(first);
        return scripted::rightSum(first, second);
      },
      {"y\n", "y\n", "n\n"}));
  GameTallies g;
  // The answers y, y and n make three sets, hence 150 problems.
  while (playSet(g, 4)) {
  }
  ASSERT_EQ(firstAddends.size(), 150u);
  bool exceededTheLeftover = false;
  for (std::size_t i = 1; i < firstAddends.size(); ++i) {
    // After a first addend of 3 the leftover bound would be 1, so a 2 next proves the bound was
    // set back to 4.
    exceededTheLeftover = exceededTheLeftover || firstAddends[i] > 4 - firstAddends[i - 1];
  }
  EXPECT_TRUE(exceededTheLeftover);
}

TEST(Farewell, EndsWithTheShareWarePageAndNoLineBreak) {
  scripted::reset();
  sayFarewell();
  const std::string& screen = scripted::screen();
  EXPECT_EQ(screen, dialogue::FAREWELL);
  // The page's address is the last the learner reads: nothing follows it, not even a line break,
  // and it is given as a person types it, with no scheme.
  EXPECT_TRUE(screen.ends_with(".html")) << screen;
  EXPECT_EQ(screen.find("://"), std::string::npos);
}

} // namespace
