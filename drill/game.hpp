#pragma once

// The game from greeting to farewell, one function a step; main owns the tallies and runs them.

#include <cstdint>

void greet();

// Asks until it gets a biggest sum from 4 to 99.
std::int16_t getBiggestSum();

// Runs one set of SET_SIZE problems on the game's tallies, then its reports; true when the user
// wants another set.
bool doSet(const std::int16_t& biggestSum, std::int16_t& numSeconds, std::int32_t& cumRight,
           std::int32_t& cumWrong, std::int32_t& cumProblems, std::int16_t& percentRight,
           const std::int16_t& SET_SIZE);

// True exactly when the answer is a lower-case y.
bool wantMore();

void sayFarewell();
