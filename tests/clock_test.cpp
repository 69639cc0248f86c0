// The console's millisecond clock over the system's: it counts from the start reading, whatever
// the system's clock read then, and keeps the low 32 bits of the count, so that it wraps instead
// of overflowing after 24.8 days.

#include "console/clock.hpp"
#include "console/start.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Clock, CountsFromItsStartAndWrapsAt32Bits) {
  struct Reading {
    const char* what;
    std::int64_t start; // the system's clock at the start reading
    std::int64_t now;
    std::int32_t read;
  };
  const std::int64_t twoTo31 = std::int64_t{1} << 31;
  const std::int64_t twoTo32 = std::int64_t{1} << 32;
  const std::int64_t longUp = 5'000'000'000'000; // a system up for 158 years
  const Reading readings[] = {
      {"at the start", longUp, longUp, 0},
      {"a second later", longUp, longUp + 1000, 1000},
      {"a system clock that began below zero", -1000, 500, 1500},
      {"the last count before the sign turns", longUp, longUp + twoTo31 - 1, INT32_MAX},
      {"the first count after it", longUp, longUp + twoTo31, INT32_MIN},
      {"a full turn and 5 ms", longUp, longUp + twoTo32 + 5, 5},
  };
  for (const Reading& r : readings) {
    SCOPED_TRACE(r.what);
    scripted::reset();
    scripted::setNow(r.start);
    startClock();
    scripted::setNow(r.now);
    EXPECT_EQ(readClock(), r.read);
  }
}

TEST(Clock, HoldsStillWhereTheSystemsClockStepsBack) {
  // Readings of the system's clock one after another, from a start at 0, and the counts the drill
  // reads from them: a step back is no time passed, and the count goes on from there, wrapping as
  // it always does.
  struct Reading {
    std::int64_t system;
    std::int32_t count;
  };
  const std::int64_t twoTo31 = std::int64_t{1} << 31;
  const std::int64_t hour = 3'600'000;
  const Reading readings[] = {
      {3000, 3000},
      {2500, 3000},
      {2600, 3100},
      {2600, 3100},
      {-hour, 3100},
      {-hour + 4000, 7100},
      // The count now starts an hour and 3100 ms before the system's 0.
      {-hour - 3100 + twoTo31 - 1, INT32_MAX},
      {-hour - 3100 + twoTo31 - 100, INT32_MAX},
      {-hour - 3100 + twoTo31 - 99, INT32_MIN},
      {-2 * hour - 3100 + twoTo31 - 99, INT32_MIN},
      {-2 * hour - 3100 + twoTo31 - 94, INT32_MIN + 5},
  };
  scripted::reset();
  startClock();
  for (const Reading& r : readings) {
    SCOPED_TRACE(testing::Message() << "the system's clock at " << r.system);
    scripted::setNow(r.system);
    EXPECT_EQ(readClock(), r.count);
  }
}

TEST(Clock, StartsBeforeThePlatformsStartUp) {
  scripted::reset();
  scripted::setNow(5000);
  startConsole();
  EXPECT_EQ(scripted::startUpsRun(), 1);
  EXPECT_EQ(scripted::clockAtStartUp(), 0) << "the platform's start-up finds the clock counting";
  scripted::setNow(6500);
  EXPECT_EQ(readClock(), 1500);
}

} // namespace
