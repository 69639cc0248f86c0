#pragma once

// What a running child has used so far, read from Linux's /proc. The figures the system gives
// at its end (getrusage, wait4) will not do: its peak memory there counts this process's too,
// which survives the exec, and its processor time covers the whole run.

#include <chrono>
#include <optional>
#include <sys/types.h>

// The child's peak resident memory so far, in kB; 0 where there is no /proc.
long peakKilobytesOf(pid_t child);

// The child's private memory now, in kB: the pages only it maps, without the shared libraries'
// pages that every process shares; and of those, the anonymous ones, its heap, stack and data
// written, without the pages of its own program file. Zeros where there is no /proc.
struct PrivateMemory {
  long all;
  long anonymous;
};
PrivateMemory privateMemoryOf(pid_t child);

// The processor time the child has used so far; nothing where there is no /proc.
std::optional<std::chrono::nanoseconds> processorTimeOf(pid_t child);
