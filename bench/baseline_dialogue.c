/* The least an addition dialogue can be that does the drill's work with the C library, to
   measure the drill against: one write for each line of the dialogue, the problems' numbers
   formatted with %d, the monotonic clock read around each answer, the line break that ends an
   answer's line written before the verdict and apart from it, and a report after each set of 50
   with a real number in %g. Its texts are short, its own; the benchmark waits for them as
   bench.cpp writes them beside the drill's. It has none of the drill's own care: no checks of the
   entry, no cursor kept. */

#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char pending[4096];
static size_t nextPending = 0;
static size_t endPending = 0;

static void say(const char *text, int length) {
  if (write(STDOUT_FILENO, text, (size_t)length) != length) {
    _exit(1);
  }
}

static void sayText(const char *text) {
  say(text, (int)strlen(text));
}

/* The next character typed; at the end of the input, the end. */
static char nextCharacter(void) {
  if (nextPending == endPending) {
    const ssize_t got = read(STDIN_FILENO, pending, sizeof pending);
    if (got <= 0) {
      _exit(1);
    }
    nextPending = 0;
    endPending = (size_t)got;
  }
  return pending[nextPending++];
}

/* The digits of the next line that holds any, as a number; lines with none are skipped. */
static int readNumber(void) {
  int number = -1;
  for (;;) {
    const char c = nextCharacter();
    if (c == '\n' && number >= 0) {
      return number;
    }
    if (c >= '0' && c <= '9') {
      number = (number < 0 ? 0 : number * 10 % 100000) + (c - '0');
    }
  }
}

static int64_t milliseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static uint32_t state;

static int drawBounded(int bound) {
  state = state * 22695477u + 1u;
  return (int)((bound + 1) * (int32_t)((state >> 16) & 0x7FFFu) / 32768);
}

int main(void) {
  char line[1024];
  state = (uint32_t)time(NULL) & 0xFFFFu;
  sayText("  Hello.  This is the baseline of the addition drill.\n\n");
  sayText("  How big is the biggest sum (4-99)? ");
  const int biggest = readNumber();
  sayText("\n");
  int right = 0;
  int problems = 0;
  for (;;) {
    sayText("You will have 6 seconds for each problem.\n\n");
    int setRight = 0;
    for (int problem = 0; problem < 50; ++problem) {
      const int first = drawBounded(biggest);
      const int second = drawBounded(biggest - first);
      say(line, snprintf(line, sizeof line, "    %d  +  %d  =  ", first, second));
      const int64_t start = milliseconds();
      const int answer = readNumber();
      sayText("\n");
      const int64_t end = milliseconds();
      ++problems;
      if (end - start <= 6000 && answer == first + second) {
        ++setRight;
        sayText("  Right!\n\n");
      } else {
        say(line, snprintf(line, sizeof line, "  Sorry, %d plus %d equals %d\n\n", first, second,
                           first + second));
        const struct timespec pause = {4, 0};
        nanosleep(&pause, NULL);
      }
    }
    right += setRight;
    say(line, snprintf(line, sizeof line, "  Right in this set: %d of 50, %d %%\n\n", setRight,
                       2 * setRight));
    say(line, snprintf(line, sizeof line, "  Right in the game: %d of %d, %g %%\n\n", right,
                       problems, (double)right / (double)problems * 100.0));
    sayText("  Another 50 (y or n)? ");
    char letter = 0;
    do {
      letter = nextCharacter();
    } while (letter == ' ' || letter == '\n');
    sayText("\n\n");
    if (letter != 'y') {
      break;
    }
  }
  sayText("  Thank you.\n\n");
  return 0;
}
