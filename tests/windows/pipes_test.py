"""The Windows drill on pipes: its bytes are the POSIX drill's, for the same seed and the same
input, whichever way the input's lines end."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from wine_drill import (
    DRILL,
    DRILL_READS,
    FAREWELL,
    MESSAGE_PIPE,
    POSIX_DRILL,
    PROBE_READS,
    REFUSAL,
    TERMINAL_READS,
    answer_every_problem,
    frozen_clock,
    run_on_pipes,
    wine,
    words_pattern,
)

# Before the set, at the biggest-sum prompt: a line with Ctrl+Z's byte and a byte above 127,
# which holds no number and is skipped; then "1", a carriage return on its own, which is white
# space, and "0", two entries out of range; then 10.
BEFORE_THE_SET = "\x1a\xe9 is no number\n1\r0\n10\n"


def windows_lines(posix_input):
    return posix_input.replace(b"\n", b"\r\n")


class Pipes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One set played on the POSIX build through pipes, one answer wrong to bring the pause:
        # what it was sent and what it wrote are the reference.
        cls.posix_input, cls.posix_output, cls.posix_status = answer_every_problem(
            [POSIX_DRILL], frozen_clock(), wrong=(3,), before=BEFORE_THE_SET
        )

    def test_the_reference_is_a_whole_game(self):
        self.assertEqual(self.posix_status, 0)
        self.assertTrue(self.posix_output.endswith(FAREWELL.encode()), self.posix_output[-200:])
        self.assertEqual(len(re.findall(words_pattern("WRONG").encode(), self.posix_output)), 1)
        self.assertEqual(self.posix_output.count(REFUSAL.encode()), 2)

    def test_writes_the_posix_bytes_for_the_same_input(self):
        cr_lf = windows_lines(self.posix_input)
        # Lines ended with a carriage return and a line feed read as lines ended with a line
        # feed, even when the two come to different reads. The first line holds no number and
        # nothing answers it: it goes with the next.
        split_after_cr = re.split(rb"(?<=\r)(?=\n)", cr_lf)
        cases = {
            "line feeds": (self.posix_input, None),
            "carriage returns and line feeds": (cr_lf, None),
            "carriage returns and line feeds in separate reads": (
                None,
                [b"".join(split_after_cr[:2])]
                + split_after_cr[2:8]
                + [b"".join(split_after_cr[8:])],
            ),
        }
        for name, (given, pieces) in cases.items():
            with self.subTest(name):
                output, status = run_on_pipes(
                    wine(DRILL), given, frozen_clock(), pieces, DRILL_READS
                )
                self.assertEqual(status, 0)
                self.assertEqual(output, self.posix_output)

    def test_reads_see_every_byte_but_a_carriage_return_before_a_line_feed(self):
        # The drill's reads take a carriage return for white space, so only the terminal's reads
        # themselves show which ones reach them.
        cases = {
            "line ends of both kinds": ([b"a\r\nb\n"], "61 0a 62 0a"),
            "a carriage return on its own": ([b"1\r0\n"], "31 0d 30 0a"),
            "two carriage returns before a line feed": ([b"1\r\r\n"], "31 0d 0a"),
            "a carriage return at the end of the input": ([b"1\r"], "31 0d"),
            "Ctrl+Z's byte, a zero and bytes above 127": (
                [b"\x1a\x00\xe9\xff\n"],
                "1a 00 e9 ff 0a",
            ),
            "a carriage return and its line feed in separate reads": ([b"a\r", b"\nb"], "61 0a 62"),
            "a carriage return and another byte in separate reads": ([b"a\r", b"b"], "61 0d 62"),
        }
        for name, (pieces, seen) in cases.items():
            with self.subTest(name):
                output, status = run_on_pipes(
                    wine(TERMINAL_READS), None, pieces=pieces, reading=PROBE_READS
                )
                self.assertEqual((status, output), (0, b"reads: %s end\n" % seen.encode()))

    def test_a_pipe_ends_when_its_writer_goes_not_at_a_write_of_nothing(self):
        # Each message of a message pipe comes to a read of its own: "" is a write of nothing.
        cases = {
            "a write of nothing between two bytes": (["31", "", "32"], "31 32"),
            "writes of nothing first and last": (["", "31", ""], "31"),
            # Longer than a read's room: the rest of the message comes with the next reads.
            "a message of 5000 bytes": (["31" * 5000], " ".join(["31"] * 5000)),
        }
        for name, (messages, seen) in cases.items():
            with self.subTest(name):
                output, status = run_on_pipes(wine(MESSAGE_PIPE, TERMINAL_READS, *messages), b"")
                self.assertEqual((status, output), (0, b"reads: %s end\n" % seen.encode()))

    def test_ends_with_status_1_when_the_input_ends_first(self):
        for given in (b"", b"10\r\n", b"10\r\n5", b"\x1a"):
            posix, posix_status = run_on_pipes(
                [POSIX_DRILL], given.replace(b"\r\n", b"\n"), frozen_clock()
            )
            self.assertEqual(posix_status, 1)
            with self.subTest(given=given, source="a pipe"):
                output, status = run_on_pipes(wine(DRILL), given, frozen_clock())
                self.assertEqual((status, output), (1, posix))
            # A file's end is a read of nothing.
            with self.subTest(given=given, source="a file"), tempfile.TemporaryFile() as file:
                file.write(given)
                file.seek(0)
                drill = subprocess.run(
                    wine(DRILL), stdin=file, capture_output=True, env=frozen_clock(), timeout=60
                )
                self.assertEqual((drill.returncode, drill.stdout), (1, posix))

    def test_runs_from_a_folder_named_beyond_ascii_in_a_locale_without_such_letters(self):
        # A user's folder, in the C locale of a fresh minimal system, which has no letter beyond
        # ASCII: wine must still find the program by its Unix name.
        posix, _ = run_on_pipes([POSIX_DRILL], b"10\n", frozen_clock())
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "My projects", "\u00dcbungen drill")
            os.makedirs(folder)
            drill = shutil.copy(DRILL, os.path.join(folder, "addition-drill.exe"))
            environment = {k: v for k, v in frozen_clock().items() if not k.startswith("LC_")}
            environment.update(LANG="C", LC_ALL="C")
            output, status = run_on_pipes(wine(drill), b"10\r\n", environment)
        self.assertEqual((status, output), (1, posix))

    def test_ends_with_status_1_when_nobody_reads_its_output(self):
        drill = subprocess.Popen(wine(DRILL), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        drill.stdout.close()
        # The input stays open: the drill must not wait for it.
        drill.stdin.write(b"10\n")
        drill.stdin.flush()
        try:
            status = drill.wait(timeout=20)
        except subprocess.TimeoutExpired:
            drill.kill()
            drill.wait()
            self.fail("the drill went on with nobody to read it")
        finally:
            drill.stdin.close()
        self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main()
