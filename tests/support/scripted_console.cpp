#include "tests/support/scripted_console.hpp"

#include "console/clock.hpp"
#include "console/input.hpp"
#include "console/platform.hpp"
#include "tests/support/dialogue.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>

namespace {

std::deque<scripted::Keys> queued;
scripted::User user;
std::string piece; // the keys being handed to the reads
std::size_t nextInPiece = 0;
std::size_t lastRoom = 0;
std::string written;
std::int64_t clockNow = 0; // the fake system clock, whose readings the console counts from
std::int32_t longestSleep = std::numeric_limits<std::int32_t>::max();
int sleeps = 0;
int stepAfterSleep = 0; // the sleep after which the clock steps, none if 0
std::int64_t step = 0;
int startUps = 0;
std::int32_t clockAtLastStartUp = 0;
int readingsSinceTimePassed = 0;

void advanceClock(std::int32_t ms) {
  clockNow += ms;
  readingsSinceTimePassed = 0;
}

void deliver(scripted::Keys keys) {
  advanceClock(keys.afterMs);
  piece = std::move(keys.text);
  nextInPiece = 0;
}

} // namespace

namespace scripted {

void reset() {
  queued.clear();
  user = nullptr;
  piece.clear();
  nextInPiece = 0;
  lastRoom = 0;
  forgetInput();
  written.clear();
  clockNow = 0;
  startClock();
  longestSleep = std::numeric_limits<std::int32_t>::max();
  sleeps = 0;
  stepAfterSleep = 0;
  step = 0;
  startUps = 0;
  clockAtLastStartUp = 0;
  readingsSinceTimePassed = 0;
}

void type(std::string text, std::int32_t afterMs) {
  queued.push_back({std::move(text), afterMs});
}
void setUser(User newUser) {
  user = std::move(newUser);
}
const std::string& screen() {
  return written;
}

std::string takeScreen() {
  std::string taken;
  taken.swap(written);
  return taken;
}

std::string unread() {
  std::string rest(pendingInput());
  rest += piece.substr(nextInPiece);
  for (const Keys& keys : queued) {
    rest += keys.text;
  }
  return rest;
}

std::size_t roomOfLastRead() {
  return lastRoom;
}

std::int32_t now() {
  return readClock();
}
void setNow(std::int64_t ms) {
  clockNow = ms;
}
void limitSleepsTo(std::int32_t ms) {
  longestSleep = ms;
}
int sleepsTaken() {
  return sleeps;
}
void stepClockAfterSleep(int n, std::int64_t ms) {
  stepAfterSleep = n;
  step = ms;
}
int startUpsRun() {
  return startUps;
}
std::int32_t clockAtStartUp() {
  return clockAtLastStartUp;
}

User player(std::function<Keys(int n, int first, int second)> answerFor,
            std::vector<std::string> continuations) {
  auto problemsAnswered = std::make_shared<int>(0);
  auto continuationsGiven = std::make_shared<std::size_t>(0);
  return [=](const std::string& screen) -> std::optional<Keys> {
    if (const auto problem = dialogue::problemOnScreen(screen)) {
      return answerFor(++*problemsAnswered, problem->first, problem->second);
    }
    if (screen.ends_with(dialogue::QUESTION) && *continuationsGiven < continuations.size()) {
      return Keys{continuations[(*continuationsGiven)++]};
    }
    return std::nullopt;
  };
}

Keys rightSum(int first, int second) {
  return {std::to_string(first + second) + "\n"};
}

} // namespace scripted

// The keys are handed to the console's input as the terminal hands over a line: the next keys
// once the last are taken, the end of the input once the user has no more.
std::size_t readInput(char* into, std::size_t room) {
  lastRoom = room;
  while (nextInPiece == piece.size()) {
    if (!queued.empty()) {
      deliver(queued.front());
      queued.pop_front();
    } else if (std::optional<scripted::Keys> keys = user ? user(written) : std::nullopt) {
      deliver(*keys);
    } else {
      return 0;
    }
  }
  const std::size_t length = std::min(room, piece.size() - nextInPiece);
  std::memcpy(into, piece.data() + nextInPiece, length);
  nextInPiece += length;
  return length;
}

void writeOutput(std::string_view bytes) {
  written += bytes;
}
void leaveTerminal() {}
void endProgram(Ending ending) {
  // A test that did not mean to end the input wants to see where the drill was.
  const std::size_t tail = std::min<std::size_t>(written.size(), 300);
  std::fprintf(stderr, "the program ended (status %d); the screen ends with:\n%s\n",
               exitStatus(ending), written.substr(written.size() - tail).c_str());
  std::exit(exitStatus(ending));
}

std::int64_t monotonicMilliseconds() {
  // A drill that watches the clock instead of sleeping would read it for ever here.
  if (++readingsSinceTimePassed > 10000) {
    std::fprintf(stderr, "the clock was read 10000 times while no time passed\n");
    std::abort();
  }
  return clockNow;
}

void sleepMilliseconds(std::int32_t ms) {
  ++sleeps;
  if (ms > 0) {
    advanceClock(std::min(ms, longestSleep));
  }
  if (sleeps == stepAfterSleep) {
    clockNow += step;
  }
}

void startUp() {
  ++startUps;
  clockAtLastStartUp = readClock();
}
