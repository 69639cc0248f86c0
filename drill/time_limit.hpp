#pragma once

// The seconds allowed for each problem of the next set, fixed anew at the start of every set
// from how the set before went: one second less after 94 percent right, two after 98, never
// below 2, never more. At 2 seconds a good set earns a congratulation instead.

#include <cstdint>

// Lowers numSeconds and returns it.
std::int16_t getSeconds(const std::int16_t& percentRight, std::int16_t& numSeconds,
                        const std::int16_t& SET_SIZE, const std::int16_t& biggestSum);
