/*
 * Prints the finished set's results, hands its percentage back through percentRight, then prints
 * the running totals. SET_SIZE must not be zero; at 50, 47 right answers give 2 * 47 = 94.
 */
#include "drill/reports.hpp"

#include "console/dialogue.hpp"

void writeReports(const std::int16_t& numRight, const std::int16_t& numWrong,
                  const std::int16_t& SET_SIZE, const std::int32_t& cumProblems,
                  const std::int32_t& cumRight, const std::int32_t& cumWrong,
                  std::int16_t& percentRight) {
  // The division comes first, so a set's percentage is always a whole, even number.
  const auto setPercentage = static_cast<std::int16_t>(100 / SET_SIZE * numRight);
  say("  Out of the Last Set of Fifty\n\n", "  Number correct: ", numRight, "\n\n",
      "  Number wrong or too late: ", numWrong, "\n\n", "  Percentage right: ", setPercentage,
      " %\n\n", "  Since the Start of this Game\n\n");
  percentRight = setPercentage;

  // As doubles the quotient keeps its fraction: 140 right of 150 gives about 93.3, where integer
  // division would give 0.
  const double dubCumProblems = cumProblems;
  const double dubCumRight = cumRight;
  say("  Total number of questions: ", cumProblems, "\n\n",
      "  Cumulative number correct: ", cumRight, "\n\n",
      "  Cumulative number wrong or late: ", cumWrong, "\n\n",
      "  Cumulative percentage right: ", dubCumRight / dubCumProblems * 100.0, " %\n\n");
}
