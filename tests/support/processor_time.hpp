#pragma once

// The processor time a running child has used so far, from its own processor-time clock: read
// before and after a stretch of its run, it tells what that stretch alone cost.

#include <chrono>
#include <ctime>
#include <optional>
#include <sys/types.h>

inline std::optional<std::chrono::microseconds> processorTimeOf(pid_t pid) {
  clockid_t clock{};
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) {
    return std::nullopt;
  }
  return std::chrono::seconds(used.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::nanoseconds(used.tv_nsec));
}
