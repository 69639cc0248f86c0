/*
 * Runs the dialogue around the problems, from the greeting through the sets to the farewell. A set
 * first settles its time limit, then goes through its problems, then writes its reports and asks
 * about another. The counts of a single set start at zero in doSet, while the game's tallies
 * belong to the caller and are passed on by reference, so they carry over from set to set.
 */
#include "drill/game.hpp"

#include "console/dialogue.hpp"
#include "drill/problem.hpp"
#include "drill/reports.hpp"
#include "drill/time_limit.hpp"

namespace {

// Where the farewell sends the user for the other drills.
const char* const SHAREWARE_PAGE = "tumbleroot.example/shareware.html";

} // namespace

void greet() {
  say("  Hello.  This is Tumbleroot's Addition Drill, version 1.2\n",
      "  Version 1.2 has been re-written in C++ and runs in a window\n",
      "  under Windows XP and, presumably, other versions of Windows.\n\n",
      "  There are 50 addition problems in each set.\n\n",
      "  You start with 6 seconds for each problem, but when your\n",
      "  accuracy reaches 94 or 96 percent for a set, the allowed time is\n",
      "  reduced by one or two seconds respectively.\n\n",
      "  When you see each problem, just type the answer and press return.\n\n",
      "  If, when the program asks you for a number, you try to enter\n",
      "  a noninteger character, the program may look\n",
      "  like it's going bazoo. To quit then or at any time\n",
      "  press alt-F4 or close the window with your mouse.\n\n");
}

std::int16_t getBiggestSum() {
  bool valid = false;
  std::int16_t biggestSum = 0;
  while (!valid) {
    say("  How big is the biggest sum you want to compute (4-99)? ");
    readWholeNumber(biggestSum);
    say("\n");
    // The range is checked on the 16-bit value the read gives, so 65546 arrives as 10 and is
    // taken, while 3 or 100 is asked again.
    if (biggestSum > 3 && biggestSum < 100) {
      valid = true;
    } else {
      say("  Please select a number from 4 to 99 as the largest \n", "  sum to compute.\n\n");
    }
  }
  return biggestSum;
}

bool doSet(const std::int16_t& biggestSum, std::int16_t& numSeconds, std::int32_t& cumRight,
           std::int32_t& cumWrong, std::int32_t& cumProblems, std::int16_t& percentRight,
           const std::int16_t& SET_SIZE) {
  std::int16_t numRight = 0;
  std::int16_t numWrong = 0;
  std::int16_t maxLeft = biggestSum;

  // This comes before the first problem, while percentRight still holds what the caller passed in
  // and not a result of this set.
  numSeconds = getSeconds(percentRight, numSeconds, SET_SIZE, biggestSum);
  say("You will have ", numSeconds, " seconds to answer each problem in this set.\n\n");

  for (std::int16_t i = 1; i <= SET_SIZE; ++i) {
    // Every problem draws its first addend from the whole range, not from what the problem
    // before left over.
    maxLeft = biggestSum;
    doProblem(biggestSum, numSeconds, maxLeft, numRight, numWrong, cumRight, cumWrong, cumProblems);
  }

  writeReports(numRight, numWrong, SET_SIZE, cumProblems, cumRight, cumWrong, percentRight);
  return wantMore();
}

bool wantMore() {
  say("  Do you want to add another 50 problems (y or n)? ");
  char moreProblems = '\0';
  // One character is taken: after "yes" the "es" stays pending, and a following readWholeNumber
  // drops it with its line.
  readLetter(moreProblems);
  say("\n\n");
  return moreProblems == 'y';
}

void sayFarewell() {
  // The text ends without a line break, so the cursor stays inside the last line.
  say("  Thank you for playing Tumbleroot's Addition Drill.\n\n",
      "  You can get updates and other shareware, including\n",
      "  Tumbleroot's subtraction and multiplication drills,\n", "  at ", SHAREWARE_PAGE);
}
