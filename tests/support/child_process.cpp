/*
 * Prepares this process for starting children and collects their end by polling. Descriptors and
 * signal handling belong to the whole process, so changes made here reach every thread in it.
 */
#include "tests/support/child_process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

void openStandardStreams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number is this stream's, since the ones below it are open.
      open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
  }
}

BrokenPipesIgnored::BrokenPipesIgnored() {
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(SIGPIPE, &ignored, &before);
}

BrokenPipesIgnored::~BrokenPipesIgnored() {
  sigaction(SIGPIPE, &before, nullptr);
}

std::optional<int> waitForExit(pid_t child, std::chrono::milliseconds limit, rusage* usage,
                               const std::function<void()>& meanwhile) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  rusage ignored{};
  for (;;) {
    int status = 0;
    // With WNOHANG this returns 0 while the child runs; once it has ended, the call reaps it, so
    // the status can be fetched only once. Polling before checking the deadline gives even a zero
    // limit one look. Past the limit the child is neither killed nor reaped.
    if (wait4(child, &status, WNOHANG, usage ? usage : &ignored) == child) {
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return std::nullopt;
    }
    if (meanwhile) {
      meanwhile();
    } else {
      std::this_thread::sleep_for(5ms);
    }
  }
}
