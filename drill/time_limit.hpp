#pragma once

// The seconds allowed for each problem of the next set, fixed anew at the start of every set.

#include <cstdint>

std::int16_t getSeconds(const std::int16_t& percentRight, std::int16_t& numSeconds,
                        const std::int16_t& SET_SIZE, const std::int16_t& biggestSum);
