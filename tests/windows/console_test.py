"""The Windows drill in a console window, as wine's console host draws it on a terminal: line
editing, the pause, the keys that end it, and the window's title and inactive phase."""

import os
import re
import shutil
import tempfile
import time
import unittest

from wine_drill import (
    CONSOLE_PARENT,
    DRILL,
    FAREWELL,
    FIRST_SET,
    GREETING,
    PROMPT,
    QUESTION,
    REFUSAL,
    TERMINAL_READS,
    ConsoleWindow,
    before_numbers,
    play_set_in_console,
    processor_seconds,
    wine,
    windows_path,
    without_line_end_blanks,
    words,
    words_pattern,
)

CTRL_C = "\x03"
CTRL_Z = "\x1a"
BACKSPACE = "\x7f"
ENTER = "\r"

# The whole text before the first set, as the console shows it.
OPENING = without_line_end_blanks(GREETING + PROMPT)


class ConsoleCase(unittest.TestCase):
    def open_window(self, command, env=None):
        window = ConsoleWindow(command, env=env)
        self.addCleanup(window.close)
        return window

    def start_a_set(self, window):
        self.assertTrue(window.wait_for(OPENING), window.screen())
        window.type("4" + ENTER)
        self.assertTrue(window.wait_for("4\n\n" + FIRST_SET), window.screen())

    def play_to_the_farewell(self, window):
        self.start_a_set(window)
        play_set_in_console(window, self)
        self.assertTrue(window.wait_for(without_line_end_blanks(QUESTION)), window.screen()[-600:])
        window.type("n" + ENTER)
        self.assertTrue(window.wait_for("n\n\n\n" + FAREWELL), window.screen()[-600:])


class DialogueInConsole(ConsoleCase):
    def test_lines_are_edited_in_the_console_and_keys_typed_in_a_pause_wait(self):
        window = self.open_window(wine(DRILL))
        self.assertTrue(window.wait_for(OPENING), window.screen())
        self.assertEqual(window.screen(), OPENING, "the greeting and the prompt come first")
        self.edit_the_first_entries(window)

        first, second = window.next_problem()
        window.type("%d" % (first + second + 1) + ENTER)
        self.assertTrue(
            window.wait_for(words("WRONG", first=first, second=second, sum=first + second))
        )
        sorry_shown = time.monotonic()
        # Typed during the four-second pause: taken by the next problem's read.
        window.type("1")
        time.sleep(1)
        window.type("2" + ENTER)
        # Echoed on the next problem's line as its read takes them, which may come in the same
        # piece of drawing as the problem itself.
        answered = window.wait_for_match(re.compile(words_pattern("PROBLEM") + "12\n\n"))
        self.assertIsNotNone(answered, window.screen()[-400:])
        # The pause lasts 4 seconds: well over 3 even when the screen is read late.
        self.assertGreater(time.monotonic() - sorry_shown, 3)
        first, second = int(answered.group("first")), int(answered.group("second"))
        verdict = (
            words("RIGHT")
            if first + second == 12
            else words("WRONG", first=first, second=second, sum=first + second)
        )
        self.assertTrue(window.wait_for(verdict), window.screen()[-400:])

    def test_lines_are_edited_whatever_modes_the_parent_left_the_console_in(self):
        # Without line input a read would take each key as it comes, and without echo the
        # entries would not be seen.
        window = self.open_window(wine(CONSOLE_PARENT, "clear-line-modes", DRILL))
        self.assertTrue(window.wait_for(OPENING), window.screen())
        self.edit_the_first_entries(window)

    def edit_the_first_entries(self, window):
        # Backspace takes back the 5 before Enter sends the line: the drill reads 3.
        window.type("5" + BACKSPACE + "3" + ENTER)
        self.assertTrue(
            window.wait_for("3\n\n" + without_line_end_blanks(REFUSAL + PROMPT)),
            window.screen()[-400:],
        )
        window.type("4" + ENTER)
        self.assertTrue(window.wait_for("4\n\n" + FIRST_SET), window.screen()[-400:])

    def test_reads_see_a_typed_line_with_a_line_feed_alone_and_ctrl_z_as_its_end(self):
        window = self.open_window(wine(TERMINAL_READS))
        self.assertTrue(window.wait_for("reads: "), window.screen())
        window.type("xy" + ENTER)
        self.assertTrue(window.wait_for("xy\n78 79 0a "), window.screen())
        window.type("z" + CTRL_Z + ENTER)
        self.assertTrue(window.wait_for("z^Z\n7a end\n"), window.screen())
        self.assertEqual(window.exit_status(), 0)


class EndsInConsole(ConsoleCase):
    def test_ctrl_z_then_enter_ends_the_input_after_what_was_typed_before_it(self):
        cases = {
            # Typed: what the screen then shows after the opening, to its end.
            CTRL_Z: "^Z\n",
            "12" + CTRL_Z: "12^Z\n\n" + FIRST_SET + "{problem}\n",
            "1" + CTRL_Z + "2": "1^Z2\n\n" + without_line_end_blanks(REFUSAL + PROMPT) + "\n",
        }
        for typed, shown in cases.items():
            with self.subTest(typed=typed):
                window = self.open_window(wine(DRILL))
                self.assertTrue(window.wait_for(OPENING), window.screen())
                window.type(typed + ENTER)
                self.assertEqual(window.exit_status(), 1)
                # What the console drew before the drill ended, still on its way on a busy machine.
                window.drain(1)
                rest = window.screen()[len(OPENING) :]
                if "{problem}" in shown:
                    problem = rest[len(shown.split("{problem}")[0]) : rest.rindex("\n")]
                    self.assertRegex(problem, "^%s$" % words_pattern("PROBLEM"))
                    shown = shown.replace("{problem}", problem)
                # Ends at the start of a line, with nothing more.
                self.assertEqual(rest, shown)

    def test_ctrl_c_ends_it_at_once_with_status_minus_1(self):
        for moment in ("waiting for an answer", "in the pause"):
            with self.subTest(moment):
                window = self.open_window(wine(DRILL))
                self.start_a_set(window)
                first, second = window.next_problem()
                if moment == "in the pause":
                    window.type("%d" % (first + second + 1) + ENTER)
                    self.assertTrue(window.wait_for(before_numbers("WRONG")), window.screen()[-400:])
                    time.sleep(0.5)
                shown = window.drain(0.3)
                pressed = time.monotonic()
                window.type(CTRL_C)
                self.assertEqual(window.exit_status(), 255)
                # Ended before the pause was over, and wrote nothing more.
                self.assertLess(time.monotonic() - pressed, 3)
                self.assertEqual(window.drain(1), "", shown)

    def test_ctrl_c_ends_it_though_the_program_that_started_it_ignores_ctrl_c(self):
        # The parent's choice is inherited, and the drill does not keep it. The parent presses
        # Ctrl+C for the whole console once the flag's file is there.
        flag = os.path.join(tempfile.mkdtemp(), "press-ctrl-c")
        self.addCleanup(shutil.rmtree, os.path.dirname(flag))
        window = self.open_window(
            wine(CONSOLE_PARENT, "ignore-ctrl-c", "ctrl-c-when", windows_path(flag), DRILL)
        )
        self.assertTrue(window.wait_for(OPENING), window.screen())
        open(flag, "w").close()
        self.assertEqual(window.exit_status(), 255)
        self.assertEqual(window.drain(1), "")


class TimingInConsole(ConsoleCase):
    def test_an_answer_a_few_tenths_of_a_second_past_the_limit_is_late(self):
        # Three problems in a row, so that a clock that counts whole seconds, which takes such
        # an answer for one in time for most starts within a second, cannot miss them all.
        window = self.open_window(wine(DRILL))
        self.start_a_set(window)
        for n in range(3):
            problem = window.next_problem()
            self.assertIsNotNone(problem, window.screen()[-400:])
            # The drill's clock starts before the problem is seen here, and stops after the
            # answer's line has reached it: it counts 6.3 seconds at the least.
            time.sleep(6.3)
            window.type("%d" % sum(problem) + ENTER)
            late = "%d\n\n" % sum(problem) + words("LATE", seconds=6) + words("LATE_BUT_RIGHT")
            self.assertTrue(window.wait_for(late), "problem %d: %s" % (n, window.screen()[-400:]))

    def test_the_pause_waits_without_using_the_processor(self):
        window = self.open_window(wine(DRILL))
        self.start_a_set(window)
        first, second = window.next_problem()
        window.type("%d" % (first + second + 1) + ENTER)
        self.assertTrue(
            window.wait_for(words("WRONG", first=first, second=second, sum=first + second)),
            window.screen(),
        )
        began = time.monotonic()
        used = processor_seconds(window.pid)
        self.assertIsNotNone(window.next_problem(), window.screen()[-400:])
        used = processor_seconds(window.pid) - used
        self.assertGreater(time.monotonic() - began, 3, "the pause lasts 4 seconds")
        # A pause that watches the clock takes a whole processor for the 4 seconds.
        self.assertLess(used, 0.4, "over a tenth of the pause's 4 seconds")


class ConsoleOfItsOwn(ConsoleCase):
    def test_title_is_the_path_and_the_window_stays_inactive_after_the_farewell(self):
        # Deep enough that the title must be cut to 79 characters, where the path's 79th and
        # 80th hold the two halves of one character outside the basic plane: the title keeps
        # neither. The names are UTF-8 to wine whatever the test's own locale.
        folder = tempfile.mkdtemp(prefix="a-folder-with-a-long-name-for-the-drill-")
        self.addCleanup(shutil.rmtree, folder)
        title = windows_path(folder) + "\\"
        self.assertLess(len(title), 78)
        title += "x" * (78 - len(title))
        deep = os.path.join(folder, title[len(windows_path(folder)) + 1 :] + "\U0001F600-cut")
        os.makedirs(deep)
        drill = shutil.copy(DRILL, os.path.join(deep, "addition-drill.exe"))
        # All of it before the cut is ASCII, one unit a character.
        self.assertTrue(windows_path(drill).startswith(title + "\U0001F600"), windows_path(drill))

        window = self.open_window(wine(drill), dict(os.environ, LC_ALL="C.UTF-8"))
        self.play_to_the_farewell(window)
        self.assertIn(title, window.titles())
        self.assertTrue(window.wait_for_title("(Inactive %s)" % title), window.titles())

        # Typing is ignored and not echoed, Ctrl+C does nothing, and the farewell stays as the
        # last text, with the cursor right after it; the window waits without the processor.
        # The keys come a moment after the title, so that they meet the inactive window.
        time.sleep(0.5)
        used = processor_seconds(window.pid)
        window.type("y" + ENTER + "abc" + CTRL_C + ENTER)
        self.assertEqual(window.drain(2), "")
        self.assertLess(processor_seconds(window.pid) - used, 0.2)
        self.assertIsNone(window.exit_status(0.5), "runs on until the window is closed")
        self.assertTrue(window.screen().endswith(FAREWELL))


    def test_a_long_path_is_cut_to_the_79_characters_the_title_shows(self):
        folder = tempfile.mkdtemp(prefix="a-folder-with-a-long-name-for-the-drill-")
        self.addCleanup(shutil.rmtree, folder)
        deep = os.path.join(folder, "y" * 60)
        os.makedirs(deep)
        drill = shutil.copy(DRILL, os.path.join(deep, "addition-drill.exe"))
        self.assertGreater(len(windows_path(drill)), 80)

        window = self.open_window(wine(drill))
        self.assertTrue(window.wait_for(OPENING), window.screen())
        self.assertIn(windows_path(drill)[:79], window.titles())


class ConsoleOfAShell(ConsoleCase):
    def test_ends_right_after_the_farewell_and_leaves_the_title(self):
        window = self.open_window(wine("cmd", "/c", windows_path(DRILL)))
        self.play_to_the_farewell(window)
        self.assertEqual(window.exit_status(), 0)
        # The shell's line end may still be on its way once the drill has ended.
        window.drain(1)
        self.assertTrue(window.screen().endswith(FAREWELL + "\n"), window.screen()[-200:])
        self.assertEqual([t for t in window.titles() if "addition-drill" in t], [])


if __name__ == "__main__":
    unittest.main()
