// Runs a program with some of its standard streams in non-blocking mode, as another program that
// shares them may leave them:
//
//   nonblocking STREAM... -- PROGRAM [ARGUMENT...]
//
// where each STREAM is 0, 1 or 2.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int next = 1;
  for (; next < argc && std::strcmp(argv[next], "--") != 0; ++next) {
    const int stream = std::atoi(argv[next]);
    const int flags = fcntl(stream, F_GETFL);
    if (flags < 0 || fcntl(stream, F_SETFL, flags | O_NONBLOCK) < 0) {
      std::perror(argv[next]);
      return 127;
    }
  }
  if (next + 1 >= argc) {
    std::fputs("usage: nonblocking STREAM... -- PROGRAM [ARGUMENT...]\n", stderr);
    return 127;
  }
  execv(argv[next + 1], argv + next + 1);
  std::perror(argv[next + 1]);
  return 127;
}
