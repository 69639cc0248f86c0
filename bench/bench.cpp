// Measures the drill side by side with a baseline dialogue in C that does the same work with the
// C library, in one run and in turns, so that a machine that slows down or speeds up meets both
// alike: the start-up until the first prompt can be read, the peak memory over a game of one
// set with the private memory beside it, the response to an answer through a pseudo-terminal,
// and the processor time a four-second pause takes. Prints the figures, their ratios and the
// targets; exits 0 when every target is met, 1 when one is missed, 2 when something could not
// be measured.

#include "tests/support/child_process.hpp"
#include "tests/support/dialogue.hpp"
#include "tests/support/piped_drill.hpp"
#include "tests/support/process_usage.hpp"
#include "tests/support/pty_session.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int SET_SIZE = 50;

const int STARTS = 400; // of each program
// Of each, for the memory: most of the peak is the C library's shared pages, whose count follows
// where the address space's randomisation puts them, so that a median of a few games wanders.
const int GAMES = 25;
const int SETS = 100; // of each, for the responses
const int PAUSES = 3; // of the drill's

// A program measured, with the texts of its dialogue that the measurements wait for: the drill's
// from its words for the tests, the baseline's as bench/baseline_dialogue.c writes them.
struct Program {
  const char* name;
  const char* path;
  std::string_view prompt;   // for the biggest sum
  std::string_view problem;  // {first} and {second} where its addends go
  std::string_view right;    // the verdict on a right answer
  std::string_view question; // whether to go on, after a set
};
const Program DRILL{
    .name = "addition-drill",
    .path = ADDITION_DRILL,
    .prompt = dialogue::PROMPT,
    .problem = dialogue::words::PROBLEM,
    .right = dialogue::RIGHT,
    .question = dialogue::QUESTION,
};
const Program BASELINE{
    .name = "baseline",
    .path = BASELINE_DIALOGUE,
    .prompt = "  How big is the biggest sum (4-99)? ",
    .problem = "    {first}  +  {second}  =  ",
    .right = "  Right!\n\n",
    .question = "  Another 50 (y or n)? ",
};

[[noreturn]] void giveUp(const char* what, const std::string& shown) {
  std::fprintf(stderr, "\n%s; the last it showed:\n%s\n", what, shown.c_str());
  std::exit(2);
}

// How far a measurement has come, on standard error: counted in place on a terminal, a line a
// measurement elsewhere.
void progress(const char* what, int done, int total) {
  static const bool onTerminal = isatty(STDERR_FILENO) == 1;
  if (onTerminal) {
    std::fprintf(stderr, "\r  measuring %s: %d of %d", what, done, total);
  } else if (done == 0) {
    std::fprintf(stderr, "  measuring %s, %d in all ...", what, total);
  }
  if (done == total) {
    std::fprintf(stderr, onTerminal ? "\r  measured %s: %d of %d, done\n" : " done\n", what, done,
                 total);
  }
}

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  const auto at =
      static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[at];
}

// Each program in turn, the first of the pair changing every round.
template <typename Measure> void inTurns(int round, Measure measure) {
  if (round % 2 == 0) {
    measure(DRILL, 0);
    measure(BASELINE, 1);
  } else {
    measure(BASELINE, 1);
    measure(DRILL, 0);
  }
}

void endPiped(PipedDrill& child) {
  close(child.input);
  close(child.output);
  waitForPipedEnd(child, 5s);
}

// From the start until the first prompt can be read, on pipes.
double startUp(const Program& program) {
  const auto start = Clock::now();
  PipedDrill child = startPipedProgram(program.path);
  if (!waitForOutput(child, program.prompt, 10s)) {
    giveUp("no prompt within 10 s", child.shown);
  }
  const double took = microseconds(Clock::now() - start);
  endPiped(child);
  return took;
}

void send(PipedDrill& child, const std::string& keys) {
  if (write(child.input, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    giveUp("its input could not be written", child.shown);
  }
}

// The addends of the problem that waits for its answer at the end of what has been seen.
std::pair<int, int> problemShown(const Program& program, const std::string& shown,
                                 std::size_t seen) {
  const auto problem =
      dialogue::problemOnScreen(std::string_view(shown).substr(0, seen), program.problem);
  if (!problem) {
    giveUp("no problem to answer", shown);
  }
  return *problem;
}

std::string rightAnswer(const Program& program, const std::string& shown, std::size_t seen) {
  const auto [first, second] = problemShown(program, shown, seen);
  return std::to_string(first + second) + "\n";
}

// How the problem's line ends as it waits for the answer.
std::string_view problemEnd(const Program& program) {
  return dialogue::afterNumbers(program.problem);
}

struct Memory {
  long peak;             // resident, kB
  PrivateMemory ownPart; // at the game's end
};

// The peak resident memory over a game of one set answered right, on pipes, and the private
// memory as the set ends: the program's own pages, which no randomisation moves.
Memory memoryOfAGame(const Program& program) {
  PipedDrill child = startPipedProgram(program.path);
  if (!waitForOutput(child, program.prompt, 10s)) {
    giveUp("no prompt within 10 s", child.shown);
  }
  send(child, "4\n");
  for (int problem = 0; problem < SET_SIZE; ++problem) {
    if (!waitForOutput(child, problemEnd(program), 10s)) {
      giveUp("no problem within 10 s", child.shown);
    }
    send(child, rightAnswer(program, child.shown, child.seen));
  }
  if (!waitForOutput(child, program.question, 10s)) {
    giveUp("no question after the set within 10 s", child.shown);
  }
  const Memory memory{.peak = peakKilobytesOf(child.pid), .ownPart = privateMemoryOf(child.pid)};
  send(child, "n\n");
  endPiped(child);
  return memory;
}

void startASet(const Program& program, PtySession& session) {
  if (!waitFor(session, program.prompt, 10s)) {
    giveUp("no prompt within 10 s", session.screen);
  }
  typeKeys(session, "4\n");
}

// From the Enter of an answer to its verdict on the screen.
double responseToAnAnswer(const Program& program, PtySession& session) {
  if (!waitFor(session, problemEnd(program), 10s)) {
    giveUp("no problem within 10 s", session.screen);
  }
  const std::string answer = rightAnswer(program, session.screen, session.seen);
  const auto entered = Clock::now();
  typeKeys(session, answer);
  if (!waitFor(session, program.right, 10s)) {
    giveUp("no verdict within 10 s", session.screen);
  }
  return microseconds(Clock::now() - entered);
}

void endASet(const Program& program, PtySession& session) {
  if (!waitFor(session, program.question, 10s)) {
    giveUp("no question after the set within 10 s", session.screen);
  }
  typeKeys(session, "n\n");
  waitForEnd(session, 5s);
}

// A set of each, answered right, the two answered in turns, in terminals that do not echo, so
// that what comes back is each program's own.
void responsesOfASet(std::vector<double> (&samples)[2]) {
  PtySession drill(DRILL.path, Echo::off);
  PtySession baseline(BASELINE.path, Echo::off);
  PtySession* const sessions[2] = {&drill, &baseline};
  startASet(DRILL, drill);
  startASet(BASELINE, baseline);
  for (int problem = 0; problem < SET_SIZE; ++problem) {
    inTurns(problem, [&](const Program& p, int i) {
      samples[i].push_back(responseToAnAnswer(p, *sessions[i]));
    });
  }
  endASet(DRILL, drill);
  endASet(BASELINE, baseline);
}

// The processor time of the pause after a wrong answer, as a share of the pause, from when the
// correct sum is seen until the next problem is.
double pauseShare() {
  PipedDrill drill = startPipedProgram(DRILL.path);
  if (!waitForOutput(drill, DRILL.prompt, 10s)) {
    giveUp("no prompt within 10 s", drill.shown);
  }
  send(drill, "4\n");
  if (!waitForOutput(drill, problemEnd(DRILL), 10s)) {
    giveUp("no problem within 10 s", drill.shown);
  }
  const auto [first, second] = problemShown(DRILL, drill.shown, drill.seen);
  send(drill, std::to_string(first + second + 1) + "\n");
  if (!waitForOutput(drill, dialogue::wrong(first, second), 10s)) {
    giveUp("no correction within 10 s", drill.shown);
  }
  const auto usedBefore = processorTimeOf(drill.pid);
  const auto start = Clock::now();
  if (!waitForOutput(drill, problemEnd(DRILL), 10s)) {
    giveUp("no problem after the pause within 10 s", drill.shown);
  }
  const auto wall = Clock::now() - start;
  const auto usedAfter = processorTimeOf(drill.pid);
  endPiped(drill);
  if (!usedBefore || !usedAfter) {
    giveUp("no processor time to be read from /proc", "");
  }
  return 100.0 * std::chrono::duration<double>(*usedAfter - *usedBefore).count() /
         std::chrono::duration<double>(wall).count();
}

const double TARGET_RATIO = 1.05;
const double TARGET_PAUSE_PERCENT = 0.1;

// One line of the table: both figures, their ratio against the target; whether it is met.
bool compared(const char* what, double drill, double baseline, const char* unit, int decimals) {
  const double ratio = drill / baseline;
  const bool meets = ratio <= TARGET_RATIO;
  std::printf("%-26s %10.*f %-2s %10.*f %-2s  %6.2f  <= %.2f  %s\n", what, decimals, drill, unit,
              decimals, baseline, unit, ratio, TARGET_RATIO, meets ? "meets" : "MISSES");
  return meets;
}

// A line of the table with both figures and their ratio, which has no target of its own.
void shown(const char* what, double drill, double baseline, const char* unit, int decimals) {
  std::printf("%-26s %10.*f %-2s %10.*f %-2s  %6.2f\n", what, decimals, drill, unit, decimals,
              baseline, unit, drill / baseline);
}

} // namespace

int main() {
  // A program that has gone away is reported, not the end of the measuring; each program starts
  // with the signal as a shell leaves it all the same.
  const BrokenPipesIgnored reported;
  std::fprintf(stderr, "%s beside %s, in turns:\n", DRILL.name, BASELINE.name);

  std::vector<double> starts[2];
  for (int round = 0; round < STARTS; ++round) {
    progress("start-up", round, STARTS);
    inTurns(round, [&](const Program& p, int i) { starts[i].push_back(startUp(p)); });
  }
  progress("start-up", STARTS, STARTS);

  std::vector<double> peaks[2];
  std::vector<double> unshared[2];
  std::vector<double> anonymous[2];
  for (int round = 0; round < GAMES; ++round) {
    progress("memory", round, GAMES);
    inTurns(round, [&](const Program& p, int i) {
      const Memory memory = memoryOfAGame(p);
      peaks[i].push_back(static_cast<double>(memory.peak));
      unshared[i].push_back(static_cast<double>(memory.ownPart.all));
      anonymous[i].push_back(static_cast<double>(memory.ownPart.anonymous));
    });
  }
  progress("memory", GAMES, GAMES);

  std::vector<double> responses[2];
  for (int round = 0; round < SETS; ++round) {
    progress("responses, sets", round, SETS);
    responsesOfASet(responses);
  }
  progress("responses, sets", SETS, SETS);

  double pause = 0;
  for (int round = 0; round < PAUSES; ++round) {
    progress("pauses", round, PAUSES);
    pause = std::max(pause, pauseShare());
  }
  progress("pauses", PAUSES, PAUSES);

  std::printf("%-26s %13s %13s  %6s  %s\n", "", DRILL.name, BASELINE.name, "ratio", "target");
  bool met = true;
  met &=
      compared("start-up, median", percentile(starts[0], 0.5), percentile(starts[1], 0.5), "us", 0);
  met &= compared("peak memory, median", percentile(peaks[0], 0.5), percentile(peaks[1], 0.5), "kB",
                  0);
  shown("private memory, median", percentile(unshared[0], 0.5), percentile(unshared[1], 0.5), "kB",
        0);
  shown("  of it anonymous, median", percentile(anonymous[0], 0.5), percentile(anonymous[1], 0.5),
        "kB", 0);
  met &= compared("response, median", percentile(responses[0], 0.5), percentile(responses[1], 0.5),
                  "us", 1);
  shown("response, 99th percentile", percentile(responses[0], 0.99), percentile(responses[1], 0.99),
        "us", 1);
  const bool pauseMeets = pause < TARGET_PAUSE_PERCENT;
  std::printf("%-26s %10.3f %%  %13s  %6s   < %.1f %%  %s\n", "pause, share of a core", pause, "",
              "", TARGET_PAUSE_PERCENT, pauseMeets ? "meets" : "MISSES");
  std::printf("(start-up: %d runs each; memory: %d games each; responses: %zu answers each;\n"
              " the pause: the highest of %d)\n",
              STARTS, GAMES, responses[0].size(), PAUSES);
  return met && pauseMeets ? 0 : 1;
}
