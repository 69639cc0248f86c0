// Measures the drill side by side with a minimal C dialogue, in one run: start-up time, peak
// memory over a short game, the response to an answer through a pseudo-terminal, and the
// processor time a four-second pause takes. Prints the figures, their ratios and the targets;
// exits 1 if a target is missed.
//
//   drill-bench DRILL MINIMAL

#include "tests/support/problem_line.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string DRILL_PROMPT = "(4-99)? ";
const std::string MINIMAL_PROMPT = "> ";
const std::string QUESTION = "(y or n)? ";

struct Child {
  pid_t pid = -1;
  int input = -1;  // the child's standard input, our end
  int output = -1; // the child's standard output, our end
  std::string shown;
};

Child spawnPiped(const char* program) {
  int toChild[2];
  int fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  for (const int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
    posix_spawn_file_actions_addclose(&actions, end);
  }
  Child child;
  char* const arguments[] = {const_cast<char*>(program), nullptr};
  if (posix_spawn(&child.pid, program, &actions, nullptr, arguments, environ) != 0) {
    std::perror(program);
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  child.input = toChild[1];
  child.output = fromChild[0];
  return child;
}

Child spawnInTerminal(const char* program) {
  Child child;
  std::fflush(stdout);
  child.pid = forkpty(&child.output, nullptr, nullptr, nullptr);
  if (child.pid == 0) {
    // No echo, so that the first byte back after an answer is the program's own.
    termios settings{};
    tcgetattr(STDIN_FILENO, &settings);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  child.input = child.output;
  return child;
}

// What was shown before is done with: the next reads look only at what answers these keys.
void send(Child& child, const std::string& keys) {
  child.shown.clear();
  if (write(child.input, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    std::perror("write");
    std::exit(2);
  }
}

// Reads one piece of output; false when the output has ended.
bool readSome(Child& child) {
  pollfd ready{child.output, POLLIN, 0};
  if (poll(&ready, 1, 10000) != 1) {
    std::fprintf(stderr, "no output for 10 s; last shown:\n%s\n", child.shown.c_str());
    std::exit(2);
  }
  char bytes[4096];
  const ssize_t got = read(child.output, bytes, sizeof bytes);
  if (got <= 0) {
    return false;
  }
  for (ssize_t i = 0; i < got; ++i) {
    if (bytes[i] != '\r') {
      child.shown += bytes[i];
    }
  }
  return true;
}

// Reads until the output ends with one of the endings; which one.
std::size_t readUntil(Child& child, const std::vector<std::string>& endings) {
  for (;;) {
    for (std::size_t i = 0; i < endings.size(); ++i) {
      if (child.shown.ends_with(endings[i])) {
        return i;
      }
    }
    if (!readSome(child)) {
      std::fprintf(stderr, "output ended; last shown:\n%s\n", child.shown.c_str());
      std::exit(2);
    }
  }
}

void finish(Child& child) {
  if (child.input != child.output) {
    close(child.input);
  }
  while (readSome(child)) {
  }
  close(child.output);
  waitpid(child.pid, nullptr, 0);
}

long peakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

std::chrono::nanoseconds processorTime(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long onProcessor = -1;
  schedstat >> onProcessor;
  return std::chrono::nanoseconds(onProcessor);
}

double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  const auto at =
      static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[at];
}

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// 1. From the start until the first prompt can be read.
double startUpOnce(const char* program, const std::string& prompt) {
  const auto start = Clock::now();
  Child child = spawnPiped(program);
  readUntil(child, {prompt});
  const double took = microseconds(Clock::now() - start);
  finish(child);
  return took;
}

// Answers the drill's problems right until the continuation question.
void playSetRight(Child& drill) {
  while (readUntil(drill, {"  =  ", QUESTION}) == 0) {
    const auto problem = problemOnScreen(drill.shown);
    send(drill, std::to_string(problem->first + problem->second) + "\n");
  }
}

// 2. The peak resident memory of a whole short game: one set, then the farewell.
long drillPeak(const char* drillProgram) {
  Child drill = spawnPiped(drillProgram);
  readUntil(drill, {DRILL_PROMPT});
  send(drill, "4\n");
  playSetRight(drill);
  const long peak = peakKilobytes(drill.pid);
  send(drill, "n\n");
  finish(drill);
  return peak;
}

long minimalPeak(const char* minimalProgram) {
  Child minimal = spawnPiped(minimalProgram);
  readUntil(minimal, {MINIMAL_PROMPT});
  for (int line = 0; line < 50; ++line) {
    send(minimal, "5\n");
    readUntil(minimal, {MINIMAL_PROMPT});
  }
  const long peak = peakKilobytes(minimal.pid);
  finish(minimal);
  return peak;
}

// 3. From the Enter of an answer to the first byte of the reply, over full sets.
Clock::duration untilReply(Child& child, const std::string& answer) {
  const auto entered = Clock::now();
  send(child, answer);
  for (;;) {
    if (child.shown.find_first_not_of('\n') != std::string::npos) {
      return Clock::now() - entered;
    }
    readSome(child);
  }
}

// One full set of the drill's, answered right.
void drillResponses(const char* drillProgram, std::vector<double>& samples) {
  Child drill = spawnInTerminal(drillProgram);
  readUntil(drill, {DRILL_PROMPT});
  send(drill, "4\n");
  while (readUntil(drill, {"  =  ", QUESTION}) == 0) {
    const auto problem = problemOnScreen(drill.shown);
    samples.push_back(
        microseconds(untilReply(drill, std::to_string(problem->first + problem->second) + "\n")));
  }
  send(drill, "n\n");
  finish(drill);
}

// As many lines to the minimal dialogue.
void minimalResponses(const char* minimalProgram, std::vector<double>& samples) {
  Child minimal = spawnInTerminal(minimalProgram);
  readUntil(minimal, {MINIMAL_PROMPT});
  for (int line = 0; line < 50; ++line) {
    samples.push_back(microseconds(untilReply(minimal, "5\n")));
    readUntil(minimal, {MINIMAL_PROMPT});
  }
  send(minimal, "\x04");
  finish(minimal);
}

// 4. The processor time of a four-second pause, as a share of the pause.
double pauseShare(const char* drillProgram) {
  Child drill = spawnPiped(drillProgram);
  readUntil(drill, {DRILL_PROMPT});
  send(drill, "4\n");
  readUntil(drill, {"  =  "});
  const auto problem = problemOnScreen(drill.shown);
  const int sum = problem->first + problem->second;
  send(drill, std::to_string(sum + 1) + "\n");
  readUntil(drill, {" equals " + std::to_string(sum) + "\n\n"});
  const auto used = processorTime(drill.pid);
  const auto start = Clock::now();
  readUntil(drill, {"  =  "});
  const auto wall = Clock::now() - start;
  const auto pauseUsed = processorTime(drill.pid) - used;
  finish(drill);
  return 100.0 * std::chrono::duration<double>(pauseUsed).count() /
         std::chrono::duration<double>(wall).count();
}

bool report(const char* what, double drill, double minimal, const char* unit, int decimals) {
  const double ratio = drill / minimal;
  const bool meets = ratio <= 1.1;
  std::printf("%-28s %10.*f %-3s %10.*f %-3s %7.2f   <= 1.10   %s\n", what, decimals, drill, unit,
              decimals, minimal, unit, ratio, meets ? "meets" : "MISSES");
  return meets;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DRILL MINIMAL\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const char* drill = argv[1];
  const char* minimal = argv[2];

  // The two take turns, so that a machine that slows down or speeds up meets both alike.
  const int STARTS = 400;
  const int SETS = 20;
  std::vector<double> drillStarts;
  std::vector<double> minimalStarts;
  for (int run = 0; run < STARTS; ++run) {
    drillStarts.push_back(startUpOnce(drill, DRILL_PROMPT));
    minimalStarts.push_back(startUpOnce(minimal, MINIMAL_PROMPT));
  }
  const long drillMemory = drillPeak(drill);
  const long minimalMemory = minimalPeak(minimal);
  std::vector<double> drillAnswers;
  std::vector<double> minimalAnswers;
  for (int set = 0; set < SETS; ++set) {
    drillResponses(drill, drillAnswers);
    minimalResponses(minimal, minimalAnswers);
  }
  const double share = pauseShare(drill);
  const double drillStart = percentile(drillStarts, 0.5);
  const double minimalStart = percentile(minimalStarts, 0.5);

  std::printf("%-28s %14s %14s %7s   %-8s\n", "", "addition-drill", "minimal C", "ratio", "target");
  bool met = true;
  met &= report("start-up, median", drillStart, minimalStart, "us", 0);
  met &= report("peak memory", static_cast<double>(drillMemory), static_cast<double>(minimalMemory),
                "kB", 0);
  met &= report("response, median", percentile(drillAnswers, 0.5), percentile(minimalAnswers, 0.5),
                "us", 1);
  std::printf("%-28s %10.1f us  %10.1f us  %7.2f\n", "response, 99th percentile",
              percentile(drillAnswers, 0.99), percentile(minimalAnswers, 0.99),
              percentile(drillAnswers, 0.99) / percentile(minimalAnswers, 0.99));
  const bool pauseMeets = share < 0.5;
  std::printf("%-28s %12.3f %%                              < 0.5 %%   %s\n",
              "processor time in a pause", share, pauseMeets ? "meets" : "MISSES");
  std::printf("(start-up over %d runs each, responses over %zu answers each)\n", STARTS,
              drillAnswers.size());
  return met && pauseMeets ? 0 : 1;
}
