#include "drill/time_limit.hpp"

std::int16_t getSeconds(const std::int16_t& /*percentRight*/, std::int16_t& numSeconds,
                        const std::int16_t& /*SET_SIZE*/, const std::int16_t& /*biggestSum*/) {
  return numSeconds;
}
