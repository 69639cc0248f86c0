// A timed addition drill for the terminal: sets of 50 problems, each to be answered within a time
// limit that shrinks as the answers get better.

#include "console/platform.hpp"
#include "console/start.hpp"
#include "drill/game.hpp"
#include "drill/generator.hpp"

#include <cstdint>
#include <ctime>

namespace {

// The clock and the platform's start-up, before main, as a console program's start-up support
// runs them: here, where the program's own file calls them, they come with every build of the
// program, whatever library the platform's files are linked from.
[[maybe_unused]] const bool started = (startConsole(), true);

} // namespace

int main() {
  std::int16_t numSeconds = 6;
  std::int32_t cumRight = 0;
  std::int32_t cumWrong = 0;
  std::int32_t cumProblems = 0;
  std::int16_t percentRight = 0;
  const std::int16_t SET_SIZE = 50;

  seedGenerator(static_cast<std::uint16_t>(std::time(nullptr) & 0xFFFF));
  greet();
  const std::int16_t biggestSum = getBiggestSum();
  while (doSet(biggestSum, numSeconds, cumRight, cumWrong, cumProblems, percentRight, SET_SIZE)) {
  }
  sayFarewell();

  leaveTerminal();
  return 0;
}
