#pragma once

// The set report and the game report that close every set. Between the two, the set's percentage
// is kept in percentRight for the next set's time limit.

#include <cstdint>

void writeReports(const std::int16_t& numRight, const std::int16_t& numWrong,
                  const std::int16_t& SET_SIZE, const std::int32_t& cumProblems,
                  const std::int32_t& cumRight, const std::int32_t& cumWrong,
                  std::int16_t& percentRight);
