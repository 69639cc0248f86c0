/* The least a terminal dialogue can be, to measure the drill against: a prompt, then a short
   reply to each line read, until the input ends. */

#include <stdio.h>

int main(void) {
  char line[512];
  fputs("> ", stdout);
  fflush(stdout);
  while (fgets(line, sizeof line, stdin)) {
    fputs("  Right!\n\n> ", stdout);
    fflush(stdout);
  }
  return 0;
}
