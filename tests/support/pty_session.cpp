#include "tests/support/pty_session.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

namespace {

// Reads what is there within the limit; false once the terminal has closed.
bool readSome(PtySession& session, std::chrono::milliseconds limit) {
  if (session.master < 0) {
    return false;
  }
  pollfd ready{session.master, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
    return true;
  }
  char bytes[4096];
  const ssize_t got = read(session.master, bytes, sizeof bytes);
  if (got == 0) {
    return false;
  }
  if (got < 0) {
    return errno == EINTR || errno == EAGAIN;
  }
  for (ssize_t i = 0; i < got; ++i) {
    if (bytes[i] != '\r') {
      session.screen += bytes[i];
    }
  }
  return true;
}

std::chrono::milliseconds left(std::chrono::steady_clock::time_point deadline) {
  return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now()));
}

} // namespace

PtySession::PtySession() : PtySession(ShellCommand{"exec \"$DRILL\""}) {}

PtySession::PtySession(const ShellCommand& command) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // What this process has buffered must not be written twice, once by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("DRILL", ADDITION_DRILL, 1);
    execl("/bin/sh", "sh", "-c", command.text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (master >= 0) {
    close(master);
  }
}

void typeKeys(PtySession& session, std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t put = write(session.master, keys.data(), keys.size());
    if (put <= 0) {
      return;
    }
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool waitFor(PtySession& session, std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::size_t found = session.screen.find(text, session.seen);
    if (found != std::string::npos) {
      session.seen = found + text.size();
      return true;
    }
    if (left(deadline) == 0ms || !readSome(session, left(deadline))) {
      return false;
    }
  }
}

std::string readToEnd(PtySession& session, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (left(deadline) > 0ms && readSome(session, left(deadline))) {
  }
  std::string rest = session.screen.substr(session.seen);
  session.seen = session.screen.size();
  return rest;
}

void hangUp(PtySession& session) {
  close(session.master);
  session.master = -1;
}

std::optional<int> waitForEnd(PtySession& session, std::chrono::milliseconds limit, rusage* usage) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  rusage ignored{};
  for (;;) {
    int status = 0;
    const pid_t ended = wait4(session.pid, &status, WNOHANG, usage ? usage : &ignored);
    if (ended == session.pid) {
      session.pid = -1;
      return status;
    }
    if (left(deadline) == 0ms) {
      return std::nullopt;
    }
    // Keep the terminal drained, so that the drill never waits on a full screen buffer.
    if (!readSome(session, 10ms)) {
      std::this_thread::sleep_for(10ms);
    }
  }
}
