#include "tests/support/pty_session.hpp"

#include "tests/support/child_process.hpp"
#include "tests/support/program_output.hpp"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#if defined(__linux__)
#include <pty.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <util.h> // macOS, NetBSD, OpenBSD
#endif

namespace {

// Starts a child in a new terminal of 25 rows of 80 columns and has it run what exec runs.
template <typename Exec> void startInTerminal(PtySession& session, Echo echo, Exec exec) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  openStandardStreams();
  // What this process has buffered must not be written twice, once by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  session.pid = forkpty(&session.master, nullptr, nullptr, &size);
  if (session.pid == 0) {
    // The program starts with a broken pipe's signal as a shell would leave it, whatever this
    // process does with it.
    signal(SIGPIPE, SIG_DFL);
    if (echo == Echo::off) {
      termios settings{};
      tcgetattr(STDIN_FILENO, &settings);
      settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    }
    exec();
    _exit(127);
  }
}

} // namespace

PtySession::PtySession() : PtySession(ADDITION_DRILL) {}

PtySession::PtySession(const char* program, Echo echo) {
  startInTerminal(*this, echo, [program] { execl(program, program, static_cast<char*>(nullptr)); });
}

PtySession::PtySession(const ShellCommand& command) {
  startInTerminal(*this, Echo::on, [&command] {
    setenv("DRILL", ADDITION_DRILL, 1);
    execl("/bin/sh", "sh", "-c", command.text.c_str(), static_cast<char*>(nullptr));
  });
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
  return readUntilShown(session.master, session.screen, session.seen, text, limit, true);
}

std::string readToEnd(PtySession& session, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (timeLeft(deadline) > 0ms &&
         readSomeOutput(session.master, session.screen, timeLeft(deadline), true)) {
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
  // Keep the terminal drained, so that the drill never waits on a full screen buffer.
  const auto drain = [&session] {
    if (!readSomeOutput(session.master, session.screen, 10ms, true)) {
      std::this_thread::sleep_for(10ms);
    }
  };
  const std::optional<int> status = waitForExit(session.pid, limit, usage, drain);
  if (status) {
    session.pid = -1;
  }
  return status;
}
