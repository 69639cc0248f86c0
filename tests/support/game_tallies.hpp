#pragma once

// The tallies main keeps for a game, as a test keeps them to play whole sets.

#include "drill/game.hpp"

#include <cstdint>

struct GameTallies {
  std::int16_t numSeconds = 6;
  std::int32_t cumRight = 0;
  std::int32_t cumWrong = 0;
  std::int32_t cumProblems = 0;
  std::int16_t percentRight = 0;
};

// One set, as main runs it; true when the user wants another.
inline bool playSet(GameTallies& game, std::int16_t biggestSum) {
  const std::int16_t SET_SIZE = 50;
  return doSet(biggestSum, game.numSeconds, game.cumRight, game.cumWrong, game.cumProblems,
               game.percentRight, SET_SIZE);
}
