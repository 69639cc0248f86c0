#pragma once

// The reports as the user reads them after a set, for tests that check them whole.

#include <string>

inline std::string reportText(int numRight, int numWrong, int percentage, int cumProblems,
                              int cumRight, int cumWrong, const char* cumulativePercentage) {
  using std::to_string;
  // One line of the report to a line here.
  // clang-format off
  return "  Out of the Last Set of Fifty\n\n"
         "  Number correct: " + to_string(numRight) + "\n\n" +
         "  Number wrong or too late: " + to_string(numWrong) + "\n\n" +
         "  Percentage right: " + to_string(percentage) + " %\n\n" +
         "  Since the Start of this Game\n\n" +
         "  Total number of questions: " + to_string(cumProblems) + "\n\n" +
         "  Cumulative number correct: " + to_string(cumRight) + "\n\n" +
         "  Cumulative number wrong or late: " + to_string(cumWrong) + "\n\n" +
         "  Cumulative percentage right: " + cumulativePercentage + " %\n\n";
  // clang-format on
}
