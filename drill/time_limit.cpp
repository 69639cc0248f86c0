/*
 * Compares the last set's percentage with two thresholds and lowers the caller's limit in place,
 * or praises a set already played at the shortest limit.
 */
#include "drill/time_limit.hpp"

#include "console/dialogue.hpp"

namespace {

const std::int16_t FIRST_REDUCTION_PERCENT = 94;
// Not the 96 the greeting promises: the second second goes only at 98.
const std::int16_t SECOND_REDUCTION_PERCENT = 98;
const std::int16_t SHORTEST_LIMIT = 2;

} // namespace

std::int16_t getSeconds(const std::int16_t& percentRight, std::int16_t& numSeconds,
                        const std::int16_t& /*SET_SIZE*/, const std::int16_t& biggestSum) {
  // Tested before the reductions, so a limit that only now drops to 2 earns no praise yet.
  if (numSeconds == SHORTEST_LIMIT && percentRight >= FIRST_REDUCTION_PERCENT) {
    say("  Terrific!!!\n\n", "  You got ", percentRight, " % right with only 2 seconds\n",
        "  per problem.\n\n", "  You are ready to move on to sums up to ",
        static_cast<std::int16_t>(biggestSum + 1), ".\n\n",
        "  If you want to start right now, press alt-F4 or close this\n",
        "  window and restart.\n\n");
  }
  if (percentRight >= FIRST_REDUCTION_PERCENT && numSeconds > SHORTEST_LIMIT) {
    --numSeconds;
  }
  // A second, separate step: 98 takes 6 to 4, but 3 only to 2.
  if (percentRight >= SECOND_REDUCTION_PERCENT && numSeconds > SHORTEST_LIMIT) {
    --numSeconds;
  }
  return numSeconds;
}
