/*
 * Pins the generator's sequence for two seeds and the way a draw is scaled to a bound. The
 * generator's state is shared by the whole program, so a test seeds it before drawing.
 */
#include "drill/generator.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> drawsAfterSeeding(std::uint16_t seed, int count) {
  seedGenerator(seed);
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) {
    draws.push_back(drawRandom());
  }
  return draws;
}

TEST(Generator, GivesTheSameSequenceForTheSameSeed) {
  EXPECT_EQ(drawsAfterSeeding(1, 6), (std::vector<int>{346, 130, 10982, 1090, 11656, 7117}));
  // Seed 0 draws a 0 and then runs through the sequence of seed 1.
  EXPECT_EQ(drawsAfterSeeding(0, 4), (std::vector<int>{0, 346, 130, 10982}));
}

struct Scaling {
  std::int16_t draw;
  std::int16_t bound;
  std::int16_t value;
};

TEST(BoundedDraw, ScalesADrawToTheBound) {
  // The values are draw * (bound + 1) / 32768, rounded down: with bound 4, 6553 gives 32765 /
  // 32768, so 0, and 6554 gives 32770 / 32768, so 1.
  const Scaling cases[] = {
      {0, 0, 0},       {32767, 0, 0}, {0, 4, 0},     {6553, 4, 0}, {6554, 4, 1},
      {26214, 4, 3},   {26215, 4, 4}, {32767, 4, 4}, {346, 99, 1}, {130, 98, 0},
      {32767, 99, 99}, {16384, 1, 1}, {16383, 1, 0},
  };
  for (const Scaling& c : cases) {
    SCOPED_TRACE(testing::Message() << "draw " << c.draw << " with bound " << c.bound);
    EXPECT_EQ(scaleDraw(c.draw, c.bound), c.value);
  }
}

TEST(BoundedDraw, BoundZeroAlwaysGivesZeroAndBoundFourNeverMore) {
  seedGenerator(12345);
  bool sawFour = false;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(drawBounded(0), 0);
    const std::int16_t value = drawBounded(4);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 4);
    // Without this, a scaling that never reached its bound would pass.
    sawFour = sawFour || value == 4;
  }
  EXPECT_TRUE(sawFour);
}

} // namespace
