#include "drill/pause.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

namespace {

struct Wakeups {
  std::int32_t longestSleep;
  int sleeps;
};

TEST(FourSecondPause, EndsAtTheFirstReadingFourSecondsOnWhateverWakesItEarly) {
  // The count is 4000 over the longest sleep, rounded up: 1500 gives sleeps of 1500, 1500 and
  // 1000.
  const Wakeups cases[] = {{4000, 1}, {100000, 1}, {3999, 2}, {1000, 4}, {1500, 3}, {1, 4000}};
  for (const Wakeups& c : cases) {
    SCOPED_TRACE(testing::Message() << "sleeps last at most " << c.longestSleep << " ms");
    scripted::reset();
    scripted::setNow(12345);
    scripted::limitSleepsTo(c.longestSleep);
    scripted::type("5\n");
    pauseFourSeconds();
    EXPECT_EQ(scripted::now(), 12345 + 4000) << "a reading at 3999 ms does not end it";
    EXPECT_EQ(scripted::sleepsTaken(), c.sleeps);
    EXPECT_EQ(scripted::screen(), "");
    EXPECT_EQ(scripted::unread(), "5\n") << "keys typed meanwhile wait for the next read";
  }
}

TEST(FourSecondPause, RunsAcrossTheClocksWrap) {
  scripted::reset();
  // The end wraps to a negative reading, which a plain comparison would take as already past.
  scripted::setNow(INT32_MAX - 1000);
  pauseFourSeconds();
  EXPECT_EQ(scripted::now(),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(INT32_MAX) + 3000));
  EXPECT_EQ(scripted::sleepsTaken(), 1);
}

TEST(FourSecondPause, EndsFourSecondsOnWhereTheSystemsClockStepsBack) {
  // A step back of an hour as a sleep ends: the sleep's own time is lost with it, but the pause
  // goes on from there instead of waiting an hour for the clock to come back.
  struct Step {
    std::int32_t longestSleep;
    int afterSleep;
    int sleeps;
    std::int32_t ends; // the console's clock as the pause ends, from 0
  };
  const Step cases[] = {{4000, 1, 2, 4000}, {1000, 1, 5, 4000}, {1000, 3, 5, 4000}};
  for (const Step& c : cases) {
    SCOPED_TRACE(testing::Message() << "sleeps of up to " << c.longestSleep
                                    << " ms, a step back after sleep " << c.afterSleep);
    scripted::reset();
    scripted::limitSleepsTo(c.longestSleep);
    scripted::stepClockAfterSleep(c.afterSleep, -3'600'000);
    pauseFourSeconds();
    EXPECT_EQ(scripted::sleepsTaken(), c.sleeps);
    EXPECT_EQ(scripted::now(), c.ends);
  }
}

} // namespace
