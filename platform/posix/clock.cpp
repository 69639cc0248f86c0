/*
 * Gives POSIX systems their monotonic clock and their sleep, both in milliseconds.
 */
#include "console/platform.hpp"

#include <cerrno>
#include <ctime>

std::int64_t monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void sleepMilliseconds(std::int32_t milliseconds) {
  if (milliseconds <= 0) {
    return;
  }
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // A signal cuts nanosleep short with the rest in left; sleep on for that.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
