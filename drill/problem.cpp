/*
 * Runs a single problem from draw to verdict. doProblem picks two addends and times the answer;
 * the elapsed time alone sends it to inTime or tooLong, and inTime then compares sums to choose
 * rightAnswer or wrongAnswer. The tallies belong to the caller and change through references, in
 * whichever function gives the verdict, so a new outcome has to count itself.
 */
#include "drill/problem.hpp"

#include "console/clock.hpp"
#include "console/dialogue.hpp"
#include "drill/generator.hpp"
#include "drill/pause.hpp"

#include <type_traits>

namespace {

// The addends are added as int and narrowed back. For addends from doProblem nothing is lost,
// since they total at most biggestSum, itself a 16-bit value.
std::int16_t sumOf(std::int16_t firstAddend, std::int16_t secondAddend) {
  return static_cast<std::int16_t>(firstAddend + secondAddend);
}

// Tallies count one by one, in unsigned arithmetic, so that a tally at its limit wraps rather
// than overflows.
template <typename Tally> void addOne(Tally& tally) {
  using Unsigned = std::make_unsigned_t<Tally>;
  // A 16-bit tally at 32767 becomes 32768 here and comes back as -32768.
  tally = static_cast<Tally>(static_cast<Unsigned>(static_cast<Unsigned>(tally) + 1u));
}

} // namespace

void doProblem(const std::int16_t& biggestSum, const std::int16_t& numSeconds,
               std::int16_t& maxLeft, std::int16_t& numRight, std::int16_t& numWrong,
               std::int32_t& cumRight, std::int32_t& cumWrong, std::int32_t& cumProblems) {
  const std::int16_t firstAddend = drawBounded(maxLeft);
  // The second bound depends on the first draw: with a biggestSum of 50 and a first addend of 20,
  // the second is drawn from 0 to 30. The old maxLeft is gone after this, so the caller has to set
  // it again before a problem that should use the full range.
  maxLeft = static_cast<std::int16_t>(biggestSum - firstAddend);
  const std::int16_t secondAddend = drawBounded(maxLeft);

  say("    ", firstAddend, "  +  ", secondAddend, "  =  ");
  // The time runs from when the problem is on the screen until the answer's line is ended.
  const std::int32_t startTime = readClock();
  std::int16_t userAnswer = 0;
  readWholeNumber(userAnswer);
  say("\n");
  const std::int32_t endTime = readClock();

  // The limit itself is still in time: with 6 seconds, 6000 ms passes and 6001 ms is late.
  if (millisecondsBetween(startTime, endTime) <= std::int32_t{numSeconds} * 1000) {
    inTime(firstAddend, secondAddend, userAnswer, numRight, numWrong, cumRight, cumWrong,
           cumProblems);
  } else {
    tooLong(numSeconds, numWrong, cumWrong, cumProblems, firstAddend, secondAddend, userAnswer);
  }
}

void inTime(const std::int16_t& firstAddend, const std::int16_t& secondAddend,
            const std::int16_t& userAnswer, std::int16_t& numRight, std::int16_t& numWrong,
            std::int32_t& cumRight, std::int32_t& cumWrong, std::int32_t& cumProblems) {
  if (sumOf(firstAddend, secondAddend) == userAnswer) {
    rightAnswer(numRight, cumRight, cumProblems);
  } else {
    wrongAnswer(numWrong, cumWrong, cumProblems, firstAddend, secondAddend);
  }
}

void tooLong(const std::int16_t& numSeconds, std::int16_t& numWrong, std::int32_t& cumWrong,
             std::int32_t& cumProblems, const std::int16_t& firstAddend,
             const std::int16_t& secondAddend, const std::int16_t& userAnswer) {
  say("  Sorry, you didn't answer within ", numSeconds, " seconds.\n\n");
  addOne(numWrong);
  addOne(cumWrong);
  addOne(cumProblems);
  const std::int16_t sum = sumOf(firstAddend, secondAddend);
  // A late but correct answer leaves before the pause, as there is no correction to read.
  if (sum == userAnswer) {
    say("  However, you did get the correct answer.\n\n");
    return;
  }
  say("  Also, ", firstAddend, " plus ", secondAddend, " equals ", sum, "\n\n");
  pauseFourSeconds();
}

void rightAnswer(std::int16_t& numRight, std::int32_t& cumRight, std::int32_t& cumProblems) {
  say("  Right!\n\n");
  addOne(numRight);
  addOne(cumRight);
  addOne(cumProblems);
}

void wrongAnswer(std::int16_t& numWrong, std::int32_t& cumWrong, std::int32_t& cumProblems,
                 const std::int16_t& firstAddend, const std::int16_t& secondAddend) {
  addOne(numWrong);
  addOne(cumWrong);
  addOne(cumProblems);
  say("  Sorry, ", firstAddend, " plus ", secondAddend, " equals ",
      sumOf(firstAddend, secondAddend), "\n\n");
  // The pause comes last, after the correction has been said, so that the sum is there to read
  // meanwhile.
  pauseFourSeconds();
}
