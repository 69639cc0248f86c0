"""zip_package_test.py CPACK BUILD_DIR: the zip a Windows user unpacks holds the program and a
manual they can open, at its top, and nothing meant for Unix."""

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

CPACK, BUILD_DIR = sys.argv[1], sys.argv[2]


class ZipPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        subprocess.run(
            [CPACK, "-G", "ZIP", "-B", cls.scratch.name, "--config",
             os.path.join(BUILD_DIR, "CPackConfig.cmake")],
            check=True, stdout=subprocess.DEVNULL,
        )
        zips = [f for f in os.listdir(cls.scratch.name) if f.endswith(".zip")]
        assert len(zips) == 1, zips
        cls.zip = zipfile.ZipFile(os.path.join(cls.scratch.name, zips[0]))

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()
        cls.scratch.cleanup()

    def test_holds_the_program_and_its_manual_at_its_top(self):
        self.assertEqual(sorted(self.zip.namelist()), ["addition-drill.exe", "addition-drill.txt"])
        self.assertEqual(self.zip.read("addition-drill.exe")[:2], b"MZ", "a Windows program")

    def test_manual_reads_in_any_windows_editor_and_tells_the_windows_keys(self):
        manual = self.zip.read("addition-drill.txt")
        self.assertNotIn(b"\x08", manual, "no overstriking for bold or underline")
        self.assertNotIn(b"\x1b", manual, "no terminal colours")
        self.assertEqual(manual.count(b"\n"), manual.count(b"\r\n"), "lines end the Windows way")
        text = manual.decode("ascii")
        self.assertIn("EXIT STATUS", text, "the manual page itself")
        windows = text[text.index("\r\nWINDOWS\r\n"):]
        for told in ("Ctrl+Z", "Ctrl+C", "Ctrl+Break", "(Inactive", "Close the window"):
            self.assertIn(told, " ".join(windows.split()), told)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
