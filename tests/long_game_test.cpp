// A game of 700 sets, longer than 32767 problems: the tallies and reports stay true, and the
// game's memory does not grow with its length.

#include "drill/generator.hpp"
#include "tests/support/dialogue.hpp"
#include "tests/support/game_tallies.hpp"
#include "tests/support/scripted_console.hpp"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#elif defined(__EMSCRIPTEN__)
#include <malloc.h>
#else
#include <sys/resource.h>
#endif

namespace {

// The process's peak memory; on the web, which keeps no peak and gives getrusage as 0, the memory
// its allocator has handed out and not had back, which grows as surely with anything kept.
long peakKilobytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#elif defined(__EMSCRIPTEN__)
  return static_cast<long>(mallinfo().uordblks / 1024);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
#endif
}

TEST(LongGame, SevenHundredSetsKeepTheirTalliesTrue) {
  const int SETS = 700;
  scripted::reset();
  seedGenerator(11);
  std::vector<std::string> continuations(SETS - 1, "y\n");
  continuations.push_back("n\n");
  // The first problem of every set is answered wrong, the rest right and in time; the last set
  // is all right.
  scripted::setUser(scripted::player(
      [](int n, int first, int second) {
        const int sum = first + second;
        const bool wrong = n % 50 == 1 && n < 50 * (SETS - 1);
        return scripted::Keys{std::to_string(wrong ? sum + 1 : sum) + "\n", 1000};
      },
      continuations));

  GameTallies game;
  long peakAfterFirstSets = 0;
  for (int set = 1; set <= SETS; ++set) {
    ASSERT_EQ(playSet(game, 20), set < SETS);
    const std::string screen = scripted::takeScreen();
    // 49 of every 50 right is 98 % however long the game; then 34301 of 35000 is 98.0029 %.
    const std::string reports = set < SETS
                                    ? dialogue::report(49, 1, 98, 50 * set, 49 * set, set, "98")
                                    : dialogue::report(50, 0, 100, 35000, 34301, 699, "98.0029");
    const std::size_t shown = screen.find(dialogue::beforeNumbers(dialogue::words::REPORT));
    ASSERT_NE(screen.find(reports), std::string::npos)
        << "set " << set << ":\n"
        << screen.substr(shown == std::string::npos ? 0 : shown);
    if (set == 50) {
      peakAfterFirstSets = peakKilobytes();
    }
  }
  EXPECT_EQ(game.cumProblems, 35000);
  EXPECT_EQ(game.cumRight, 34301);
  EXPECT_EQ(game.cumWrong, 699);
  EXPECT_EQ(game.numSeconds, 2);
  EXPECT_GT(peakAfterFirstSets, 0) << "no memory to be read";
#if !defined(__SANITIZE_ADDRESS__) // which holds on to freed memory, so the process grows anyway
  EXPECT_LT(peakKilobytes() - peakAfterFirstSets, 1024) << "memory grew with the game";
#else
  (void)peakAfterFirstSets;
#endif
}

} // namespace
