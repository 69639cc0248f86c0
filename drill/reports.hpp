#pragma once

// The set report and the game report that close every set.

#include <cstdint>

void writeReports(const std::int16_t& numRight, const std::int16_t& numWrong,
                  const std::int16_t& SET_SIZE, const std::int16_t& cumProblems,
                  const std::int16_t& cumRight, const std::int16_t& cumWrong,
                  std::int16_t& percentRight);
