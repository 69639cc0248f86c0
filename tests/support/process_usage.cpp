/*
 * Each call opens the child's /proc file afresh and scans it as text, so a file that cannot be
 * read gives zeros or nothing, not an error.
 */
#include "tests/support/process_usage.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

long peakKilobytesOf(pid_t child) {
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) {
      // Skips the six characters of the label; strtol passes the blanks and stops at the unit, so
      // "VmHWM:  1234 kB" gives 1234.
      return std::strtol(line.c_str() + 6, nullptr, 10);
    }
  }
  return 0;
}

PrivateMemory privateMemoryOf(pid_t child) {
  std::ifstream rollup("/proc/" + std::to_string(child) + "/smaps_rollup");
  PrivateMemory memory{.all = 0, .anonymous = 0};
  const auto kilobytes = [](const std::string& line) {
    return std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
  };
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with("Private_Clean:") || line.starts_with("Private_Dirty:")) {
      // Clean and dirty pages come on separate lines, so they add up: 300 and 500 give 800.
      memory.all += kilobytes(line);
    } else if (line.starts_with("Anonymous:")) {
      memory.anonymous = kilobytes(line);
    }
  }
  return memory;
}

std::optional<std::chrono::nanoseconds> processorTimeOf(pid_t child) {
  // Its first figure is the time on a processor, in nanoseconds.
  std::ifstream schedstat("/proc/" + std::to_string(child) + "/schedstat");
  long long onProcessor = 0;
  // Fails for an unopened file too, which keeps "no reading" apart from a true zero.
  if (!(schedstat >> onProcessor)) {
    return std::nullopt;
  }
  return std::chrono::nanoseconds(onProcessor);
}
