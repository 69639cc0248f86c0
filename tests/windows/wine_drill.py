"""The Windows drill under wine, run as its users run it: on pipes, and in a console window that
wine's console host draws on a pseudo-terminal. Shared by the end-to-end tests.

The build passes what the tests need in the environment:
  ADDITION_DRILL_EXE   the built addition-drill.exe
  TERMINAL_READS_EXE   a program that shows, in hex, the bytes the Windows terminal's reads see
  MESSAGE_PIPE_EXE     a program that runs another with its input a message pipe it writes
  CONSOLE_PARENT_EXE   a program that runs another in its console, as a parent that starts it
  POSIX_DRILL          the same sources built for this Linux host, whose bytes are the reference
  WINE_RUN             the runner that starts wine in a prefix
  WINE_PREFIX          the build's prefix
  FAKETIME_LIBRARY     libfaketime, which freezes the calendar clock and with it the seed
"""

import os
import pty
import re
import select
import signal
import subprocess
import sys
import termios
import time

# The drill's words, from the file the tests in C++ and JavaScript read too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dialogue import WORDS, words  # noqa: E402

DRILL = os.environ["ADDITION_DRILL_EXE"]
TERMINAL_READS = os.environ["TERMINAL_READS_EXE"]
MESSAGE_PIPE = os.environ["MESSAGE_PIPE_EXE"]
CONSOLE_PARENT = os.environ["CONSOLE_PARENT_EXE"]
POSIX_DRILL = os.environ["POSIX_DRILL"]
WINE_RUN = [os.environ["WINE_RUN"], os.environ["WINE_PREFIX"]]
FAKETIME_LIBRARY = os.environ["FAKETIME_LIBRARY"]


def words_pattern(name, **numbers):
    """A regular expression for the text, with each {name} in it filled in from numbers, and the
    others matching any number, in a group of their name."""
    parts = re.split(r"\{(\w+)\}", WORDS[name])
    pattern = ""
    for index, part in enumerate(parts):
        if index % 2 == 0:
            pattern += re.escape(part)
        elif part in numbers:
            pattern += re.escape(str(numbers[part]))
        else:
            pattern += r"(?P<%s>\d+)" % part
    return pattern


def before_numbers(name):
    """The text as far as its first number: what the screen shows of it before the numbers are
    known."""
    return WORDS[name].split("{", 1)[0]


def after_numbers(name):
    """The text after its last number: how a problem's line ends, say, as it waits for the
    answer."""
    return WORDS[name].rsplit("}", 1)[-1]


GREETING = WORDS["GREETING"]
PROMPT = WORDS["PROMPT"]
REFUSAL = WORDS["REFUSAL"]
FIRST_SET = words("ANNOUNCEMENT", seconds=6)
QUESTION = WORDS["QUESTION"]
FAREWELL = WORDS["FAREWELL"]

# A problem waiting for its answer, at the end of what is on the screen.
PROBLEM = re.compile(words_pattern("PROBLEM") + "$")

# Wine's calendar clock, frozen: both builds draw the same problems.
FROZEN_TIME = "2026-12-22 12:00:00"


def frozen_clock():
    """The environment that freezes the calendar clock and leaves the monotonic one running."""
    return dict(
        os.environ,
        LD_PRELOAD=FAKETIME_LIBRARY,
        FAKETIME=FROZEN_TIME,
        DONT_FAKE_MONOTONIC="1",
    )


def windows_path(path):
    """The path under wine's drive Z:, which is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*arguments):
    """The command line that runs a Windows program under wine in the build's prefix."""
    return WINE_RUN + list(arguments)


# --- On pipes ---------------------------------------------------------------------------------


def answer_every_problem(command, env, wrong=(), before="", after="n\n", limit=60):
    """Plays one set through pipes, reading each problem and answering it right, or one too many
    for the problem numbers in wrong; before goes first, after once the set is answered. Gives
    the input it sent, the output and the status."""
    drill = subprocess.Popen(
        command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, bufsize=0
    )
    sent = bytearray()

    def send(text):
        drill.stdin.write(text)
        sent.extend(text)

    send(before.encode("latin-1"))
    output = b""
    looked = 0  # where the next problem is looked for
    answered = 0
    deadline = time.monotonic() + limit
    while answered < 50 and time.monotonic() < deadline:
        ready, _, _ = select.select([drill.stdout], [], [], 1)
        if not ready:
            continue
        piece = os.read(drill.stdout.fileno(), 65536)
        if not piece:
            break
        output += piece
        problem = PROBLEM.search(output[looked:].decode("latin-1"))
        if problem:
            looked = len(output)
            answered += 1
            total = int(problem.group("first")) + int(problem.group("second"))
            send(b"%d\n" % (total + 1 if answered in wrong else total))
    send(after.encode("latin-1"))
    rest, status = finish(drill, limit)
    return bytes(sent), output + rest, status


# How each program's output ends when it waits for its next read: the drill's after a prompt, the
# question or a problem, the terminal's probe after each byte it shows.
DRILL_READS = re.compile(
    ("(%s)\\Z" % "|".join(re.escape(end) for end in (PROMPT, QUESTION, after_numbers("PROBLEM"))))
    .encode("latin-1")
)
PROBE_READS = re.compile(rb" \Z")


def run_on_pipes(command, given, env=None, pieces=None, reading=None, limit=60):
    """Runs the drill with all of the input given on a pipe, or in pieces, each sent once the
    program has answered the last: once it has written something new since, and its output ends
    as reading matches, so that it waits for a read that the piece alone meets. Gives the output
    and the status."""
    drill = subprocess.Popen(
        command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, bufsize=0
    )
    if pieces is None:
        pieces = [given]
    # The output is read as it comes, so that the drill never waits for room in the pipe.
    output = bytearray()
    deadline = time.monotonic() + limit
    ended = False
    for piece in pieces:
        answered = len(output)
        while reading and not ended and not (len(output) > answered and reading.search(output)):
            if time.monotonic() >= deadline:
                drill.kill()
                drill.wait()
                raise AssertionError("no answer before %r; the output: %r" % (piece, output))
            ready, _, _ = select.select([drill.stdout], [], [], 0.05)
            if ready:
                got = os.read(drill.stdout.fileno(), 65536)
                output += got
                ended = not got
        if ended:
            break
        drill.stdin.write(piece)
    rest, status = finish(drill, limit)
    return bytes(output) + rest, status


def finish(drill, limit):
    """Ends the drill's input and reads the rest of its output; gives it and the status. A drill
    that is still running after the limit is ended, and fails the test."""
    drill.stdin.close()
    rest = bytearray()
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        ready, _, _ = select.select([drill.stdout], [], [], deadline - time.monotonic())
        if not ready:
            break
        piece = os.read(drill.stdout.fileno(), 65536)
        if not piece:
            break
        rest += piece
    drill.stdout.close()
    try:
        return bytes(rest), drill.wait(max(deadline - time.monotonic(), 1))
    except subprocess.TimeoutExpired:
        drill.kill()
        drill.wait()
        raise AssertionError("the drill ran on past %d s" % limit)


# --- In a console -----------------------------------------------------------------------------

# What wine's console host adds as it draws the console on the terminal, and what it means.
TITLE = re.compile(rb"\x1b\]0;(.*?)\x07")
CURSOR_HIDDEN_OR_SHOWN = re.compile(rb"\x1b\[\?25[lh]")
CURSOR_FORWARD = re.compile(rb"\x1b\[(\d*)C")
ERASE_TO_LINE_END = b"\x1b[K"


def screen_text(drawn):
    """The text of the console as the drill and the echo of typing made it, from what the console
    host drew. Blanks at the end of a line are drawn as an erase, and are gone here."""
    text = TITLE.sub(b"", drawn)
    text = CURSOR_HIDDEN_OR_SHOWN.sub(b"", text)
    text = CURSOR_FORWARD.sub(lambda m: b" " * int(m.group(1) or b"1"), text)
    text = text.replace(ERASE_TO_LINE_END, b"")
    text = text.replace(b"\r\r\n", b"\n")
    return text.decode("latin-1")


def without_line_end_blanks(text):
    """The drill's own text as the console host draws it: no blanks before a line break."""
    return re.sub(r" +\n", "\n", text)


class ConsoleWindow:
    """A console window under wine: the console host serves a pseudo-terminal, and this side of
    it types the keys and reads what is drawn."""

    def __init__(self, command, cwd=None, env=None):
        self.drawn = b""
        self.seen = 0
        self.status = None
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            settings = termios.tcgetattr(0)
            # Ctrl+Z is the console's end of input, not the terminal's suspend key.
            settings[6][termios.VSUSP] = b"\0"
            termios.tcsetattr(0, termios.TCSANOW, settings)
            if cwd:
                os.chdir(cwd)
            os.execvpe(command[0], command, env or os.environ)
        # Keys typed before the console host has taken the terminal out of line mode arrive
        # garbled: wait for that first.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self._line_mode():
            self._read(0.02)

    def _line_mode(self):
        try:
            return bool(termios.tcgetattr(self.terminal)[3] & termios.ICANON)
        except termios.error:
            return False

    def _read(self, limit):
        ready, _, _ = select.select([self.terminal], [], [], limit)
        if not ready:
            return True
        try:
            piece = os.read(self.terminal, 65536)
        except OSError:
            piece = b""
        if not piece:
            return False
        self.drawn += piece
        return True

    def screen(self):
        return screen_text(self.drawn)

    def titles(self):
        return [t.decode("latin-1") for t in TITLE.findall(self.drawn)]

    def type(self, keys):
        os.write(self.terminal, keys.encode("latin-1"))

    def wait_for(self, text, limit=60):
        """Waits until text is on the screen after what the last wait saw; true if it came. The
        limit tells a hang from a slow start: wine on a loaded machine took over 20 s to open."""
        deadline = time.monotonic() + limit
        while True:
            found = self.screen().find(text, self.seen)
            if found >= 0:
                self.seen = found + len(text)
                return True
            if time.monotonic() >= deadline or not self._read(deadline - time.monotonic()):
                found = self.screen().find(text, self.seen)
                if found >= 0:
                    self.seen = found + len(text)
                    return True
                return False

    def wait_for_title(self, title, limit=60):
        deadline = time.monotonic() + limit
        while title not in self.titles():
            if time.monotonic() >= deadline or not self._read(deadline - time.monotonic()):
                return title in self.titles()
        return True

    def wait_for_match(self, pattern, limit=60):
        """Waits until the pattern matches the screen after what the last wait saw; gives the
        match, or None if it did not come."""
        deadline = time.monotonic() + limit
        while True:
            found = pattern.search(self.screen()[self.seen :])
            if found:
                self.seen += found.end()
                return found
            if time.monotonic() >= deadline or not self._read(deadline - time.monotonic()):
                return None

    def next_problem(self, limit=10):
        """The addends of the next problem, once it waits for its answer."""
        problem = self.wait_for_match(PROBLEM, limit)
        return (int(problem.group("first")), int(problem.group("second"))) if problem else None

    def drain(self, limit):
        """Reads what is drawn for a while, or until the terminal closes; gives the new text."""
        start = len(self.screen())
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and self._read(deadline - time.monotonic()):
            pass
        return self.screen()[start:]

    def exit_status(self, limit=10):
        """The program's exit status once it has ended, or None if it runs on past the limit."""
        deadline = time.monotonic() + limit
        while self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                break
            if time.monotonic() >= deadline:
                return None
            if self.terminal >= 0:
                self._read(0.05)
            else:
                time.sleep(0.05)
        return self.status

    def close(self):
        """Closes the window, as the user does with its close box."""
        if self.terminal >= 0:
            os.close(self.terminal)
            self.terminal = -1
        if self.status is None and self.exit_status(5) is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)


def processor_seconds(pid):
    """The processor time that a running program has used so far, all its threads together."""
    with open("/proc/%d/stat" % pid) as stat:
        # After the command's name, which may hold blanks: user time and system time are the
        # 12th and 13th figures, in clock ticks.
        figures = stat.read().rsplit(")", 1)[1].split()
    return (int(figures[11]) + int(figures[12])) / os.sysconf("SC_CLK_TCK")


def play_set_in_console(window, test, wrong=()):
    """Answers the 50 problems of a set in the window: right, or one too many for the problem
    numbers in wrong."""
    for n in range(1, 51):
        problem = window.next_problem()
        test.assertIsNotNone(problem, "problem %d:\n%s" % (n, window.screen()[-400:]))
        total = sum(problem)
        answer = total + 1 if n in wrong else total
        window.type("%d\r" % answer)
        verdict = (
            words("WRONG", first=problem[0], second=problem[1], sum=total)
            if n in wrong
            else words("RIGHT")
        )
        test.assertTrue(window.wait_for("%d\n\n%s" % (answer, verdict)), window.screen()[-400:])
