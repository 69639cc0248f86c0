#include "tests/support/piped_drill.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

PipedDrill startPiped(bool ignoringBrokenPipes) {
  // Ours, so that a test outlives a drill that has gone away; the drill inherits it only when
  // asked to.
  signal(SIGPIPE, SIG_IGN);
  int toDrill[2];
  int fromDrill[2];
  if (pipe(toDrill) != 0 || pipe(fromDrill) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toDrill[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromDrill[1], STDOUT_FILENO);
  for (const int end : {toDrill[0], toDrill[1], fromDrill[0], fromDrill[1]}) {
    posix_spawn_file_actions_addclose(&actions, end);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (!ignoringBrokenPipes) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  // Spawned rather than forked, so that the drill's peak memory is its own and not a copy of
  // the test's.
  PipedDrill drill;
  char* const arguments[] = {const_cast<char*>(ADDITION_DRILL), nullptr};
  if (posix_spawn(&drill.pid, ADDITION_DRILL, &actions, &attributes, arguments, environ) != 0) {
    drill.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(toDrill[0]);
  close(fromDrill[1]);
  drill.input = toDrill[1];
  drill.output = fromDrill[0];
  return drill;
}

int waitForPipedEnd(PipedDrill& drill, std::chrono::milliseconds limit, rusage* usage) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  rusage ignored{};
  for (;;) {
    int status = 0;
    if (wait4(drill.pid, &status, WNOHANG, usage ? usage : &ignored) == drill.pid) {
      drill.pid = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(drill.pid, SIGKILL);
      waitpid(drill.pid, nullptr, 0);
      drill.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
}

namespace {

// The drill's own peak resident memory so far; ru_maxrss would count the test's memory too,
// since it survives the exec. 0 where there is no /proc.
long peakKilobytesOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) {
      return std::stol(line.substr(6));
    }
  }
  return 0;
}

std::size_t stillInPipe(int input) {
  int bytes = 0;
  return ioctl(input, FIONREAD, &bytes) == 0 ? static_cast<std::size_t>(bytes) : 0;
}

} // namespace

PipedRun runPiped(const std::string& input, std::chrono::milliseconds limit,
                  std::size_t outputLimit) {
  PipedDrill drill = startPiped();
  // Our end of the drill's input must not block us, or a drill that stopped reading would hang
  // the test instead of failing it.
  fcntl(drill.input, F_SETFL, O_NONBLOCK);
  PipedRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t fed = 0;
  auto allTakenSince = std::chrono::steady_clock::time_point::max();
  while (drill.output >= 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd ends[2] = {{drill.output, POLLIN, 0}, {drill.input, POLLOUT, 0}};
    poll(ends, fed < input.size() ? 2 : 1, 10);
    if (fed < input.size() && (ends[1].revents & (POLLOUT | POLLERR))) {
      const ssize_t put = write(drill.input, input.data() + fed, input.size() - fed);
      fed = put > 0                      ? fed + static_cast<std::size_t>(put)
            : put < 0 && errno != EAGAIN ? input.size()
                                         : fed;
    }
    // Once the drill has taken all the input and waits for more, its peak is read, and then
    // the input ends.
    if (drill.input >= 0 && fed == input.size() && stillInPipe(drill.input) == 0) {
      const auto now = std::chrono::steady_clock::now();
      allTakenSince = std::min(allTakenSince, now);
      if (now - allTakenSince > 200ms) {
        run.peakKilobytes = peakKilobytesOf(drill.pid);
        close(drill.input);
        drill.input = -1;
      }
    }
    if (ends[0].revents & (POLLIN | POLLHUP)) {
      char bytes[65536];
      const ssize_t got = read(drill.output, bytes, sizeof bytes);
      if (got <= 0) {
        close(drill.output);
        drill.output = -1;
        break;
      }
      run.outputBytes += static_cast<std::size_t>(got);
      run.output.append(bytes, std::min<std::size_t>(static_cast<std::size_t>(got),
                                                     outputLimit - run.output.size()));
    }
  }
  if (drill.input >= 0) {
    close(drill.input);
  }
  if (drill.output >= 0) {
    close(drill.output);
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  run.status = waitForPipedEnd(drill, std::max(0ms, left));
  run.ended = run.status != -1;
  return run;
}
