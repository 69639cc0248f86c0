#include "tests/support/piped_drill.hpp"

#include "tests/support/child_process.hpp"
#include "tests/support/process_usage.hpp"
#include "tests/support/program_output.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pipe whose ends no other child inherits: each child gets only its own, as its standard
// streams.
bool makePipe(int ends[2]) {
  if (pipe(ends) != 0) {
    return false;
  }
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

std::size_t stillInPipe(int input) {
  int bytes = 0;
  return ioctl(input, FIONREAD, &bytes) == 0 ? static_cast<std::size_t>(bytes) : 0;
}

} // namespace

PipedDrill startPipedProgram(const char* program, bool ignoringBrokenPipes) {
  openStandardStreams();
  int toDrill[2];
  int fromDrill[2];
  if (!makePipe(toDrill)) {
    return {};
  }
  if (!makePipe(fromDrill)) {
    close(toDrill[0]);
    close(toDrill[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toDrill[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromDrill[1], STDOUT_FILENO);
  // The child's handling of the signal is set, never left to what this process has.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  std::optional<BrokenPipesIgnored> inherited;
  if (ignoringBrokenPipes) {
    inherited.emplace(); // an ignored signal stays ignored across the exec
  } else {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  // Spawned rather than forked, so that the drill's peak memory is its own and not a copy of
  // the test's.
  PipedDrill drill;
  char* const arguments[] = {const_cast<char*>(program), nullptr};
  if (posix_spawn(&drill.pid, program, &actions, &attributes, arguments, environ) != 0) {
    drill.pid = -1;
  }
  inherited.reset();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(toDrill[0]);
  close(fromDrill[1]);
  drill.input = toDrill[1];
  drill.output = fromDrill[0];
  return drill;
}

PipedDrill startPiped(bool ignoringBrokenPipes) {
  return startPipedProgram(ADDITION_DRILL, ignoringBrokenPipes);
}

bool waitForOutput(PipedDrill& drill, std::string_view text, std::chrono::milliseconds limit) {
  return readUntilShown(drill.output, drill.shown, drill.seen, text, limit, false);
}

int waitForPipedEnd(PipedDrill& drill, std::chrono::milliseconds limit, rusage* usage) {
  const std::optional<int> status = waitForExit(drill.pid, limit, usage);
  if (!status) {
    kill(drill.pid, SIGKILL);
    waitpid(drill.pid, nullptr, 0);
  }
  drill.pid = -1;
  return status.value_or(-1);
}

PipedRun runPiped(const std::string& input, std::chrono::milliseconds limit,
                  std::size_t outputLimit) {
  // A drill that has ended before taking all of its input must fail the test, not end it.
  const BrokenPipesIgnored brokenPipesFail;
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
  run.status = waitForPipedEnd(drill, timeLeft(deadline));
  run.ended = run.status != -1;
  return run;
}
