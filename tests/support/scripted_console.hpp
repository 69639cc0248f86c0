#pragma once

// A scripted user at a fake terminal with a fake clock, linked in place of the real terminal and
// clock. Time stands still except while the user types and while the drill sleeps, so every
// timing a test sets is exact to the millisecond.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scripted {

// What the user types when the drill waits for input, and how long after the wait began the
// keys arrive.
struct Keys {
  std::string text;
  std::int32_t afterMs = 0;
};

// Asked for the next keys whenever nothing typed is left; given the screen so far. No keys: the
// user ends the input.
using User = std::function<std::optional<Keys>(const std::string& screen)>;

// Nothing typed, nothing on the screen, the clock at 0, sleeps that last as long as asked.
void reset();

// Queues keys to be taken, in order, before the user is asked.
void type(std::string text, std::int32_t afterMs = 0);
void setUser(User user);

// What the drill has written since the last reset or takeScreen.
const std::string& screen();
std::string takeScreen();

// What has been typed but not yet taken by a read.
std::string unread();

// The room the console's last read offered the terminal.
std::size_t roomOfLastRead();

// The console's clock, as the drill reads it; setNow sets the system's clock beneath it, which the
// console counts from its start reading, taken at reset.
std::int32_t now();
void setNow(std::int64_t ms);

// Every sleep ends after at most this long, as a sleep cut short would.
void limitSleepsTo(std::int32_t ms);
int sleepsTaken();
// The system's clock moves by ms as sleep number n (counting from 1) ends, as a clock set by hand
// would: back for a negative ms.
void stepClockAfterSleep(int n, std::int64_t ms);

// The platform's start-up: how often it ran, and the console's clock as it ran the last time.
int startUpsRun();
std::int32_t clockAtStartUp();

// A user who answers problem n of the game (counting from 1) with answerFor(n, first, second),
// and each continuation question with the next of continuations. Once those run out, or the
// screen asks for anything else, the user ends the input.
User player(std::function<Keys(int n, int first, int second)> answerFor,
            std::vector<std::string> continuations = {});

// Keys for the right sum, typed at once.
Keys rightSum(int first, int second);

} // namespace scripted
