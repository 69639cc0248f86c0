#pragma once

// One timed addition problem: draw the addends, show the problem, time the answer, judge it and
// count it. Every problem adds 1 to cumProblems and to one pair of tallies: numRight with
// cumRight for a correct answer in time, numWrong with cumWrong for any other.

#include <cstdint>

// The sum never exceeds biggestSum. maxLeft is the bound for the first addend; the problem
// leaves the bound of the second in it.
void doProblem(const std::int16_t& biggestSum, const std::int16_t& numSeconds,
               std::int16_t& maxLeft, std::int16_t& numRight, std::int16_t& numWrong,
               std::int32_t& cumRight, std::int32_t& cumWrong, std::int32_t& cumProblems);

// Judges an answer given within the limit.
void inTime(const std::int16_t& firstAddend, const std::int16_t& secondAddend,
            const std::int16_t& userAnswer, std::int16_t& numRight, std::int16_t& numWrong,
            std::int32_t& cumRight, std::int32_t& cumWrong, std::int32_t& cumProblems);

// Handles an answer given after the limit: it counts as wrong even when the sum is right.
void tooLong(const std::int16_t& numSeconds, std::int16_t& numWrong, std::int32_t& cumWrong,
             std::int32_t& cumProblems, const std::int16_t& firstAddend,
             const std::int16_t& secondAddend, const std::int16_t& userAnswer);

void rightAnswer(std::int16_t& numRight, std::int32_t& cumRight, std::int32_t& cumProblems);

// Shows the correct sum and holds it on the screen for four seconds.
void wrongAnswer(std::int16_t& numWrong, std::int32_t& cumWrong, std::int32_t& cumProblems,
                 const std::int16_t& firstAddend, const std::int16_t& secondAddend);
