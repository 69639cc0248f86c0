"""zip_package_test.py ZIP EPOCH: the zip a Windows user unpacks holds the program and a manual
they can open, at its top, and nothing meant for Unix; its entries are dated by the build's
SOURCE_DATE_EPOCH, EPOCH, in UTC."""

import sys
import time
import unittest
import zipfile

ZIP, EPOCH = sys.argv[1], int(sys.argv[2])


class ZipPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(ZIP)

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()

    def test_holds_the_program_and_its_manual_at_its_top(self):
        self.assertEqual(self.zip.namelist(), ["addition-drill.exe", "addition-drill.txt"])
        self.assertEqual(self.zip.read("addition-drill.exe")[:2], b"MZ", "a Windows program")

    def test_entries_are_dated_by_the_build_in_utc_unpack_writable_with_no_unix_modes(self):
        # A zip's times have two-second steps.
        dated = time.gmtime(EPOCH - EPOCH % 2)[:6]
        for entry in self.zip.infolist():
            self.assertEqual(entry.date_time, dated, entry.filename)
            self.assertEqual(entry.create_system, 0, "made on Windows: " + entry.filename)
            self.assertEqual(entry.external_attr >> 16, 0, "no Unix mode: " + entry.filename)
            # Windows' read-only attribute, which Explorer unpacks the file with.
            self.assertEqual(entry.external_attr & 0x01, 0, "unpacks writable: " + entry.filename)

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
