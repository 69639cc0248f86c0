"""make_zip_test.py SOURCE_DIR: tools/make-zip gives the same bytes from the same files whatever
order the file system lists a folder's files in: the names in the order of their characters'
codes, whatever the locale or the file system. Two folders of the same files made in opposite
orders (which a tmpfs lists as made, newest first, and ext4 by a hash of the names) give the
same zip, whose entries unpack writable."""

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

MAKE_ZIP = os.path.join(sys.argv[1], "tools", "make-zip")
# Upper case before lower, digits before both, as the characters' codes order them.
NAMES = ["index.html", "Sw.js", "icon-192.png", "a", "B", "2.txt", "zeta", "alpha"] + [
    "file-%02d" % n for n in range(16)
]


class MakeZip(unittest.TestCase):
    def make(self, scratch, name, order):
        folder = os.path.join(scratch, name)
        os.mkdir(folder)
        for entry in order:
            with open(os.path.join(folder, entry), "w") as f:
                f.write(entry)
        output = os.path.join(scratch, name + ".zip")
        subprocess.run(
            [sys.executable, MAKE_ZIP, output, "1700000000", "site=" + folder], check=True)
        with open(output, "rb") as f:
            return f.read(), zipfile.ZipFile(output).infolist()

    def test_a_folder_in_the_order_of_its_names_whatever_the_file_system(self):
        with tempfile.TemporaryDirectory() as scratch:
            forward, entries = self.make(scratch, "forward", NAMES)
            backward, _ = self.make(scratch, "backward", list(reversed(NAMES)))
        self.assertEqual([e.filename for e in entries], ["site/" + n for n in sorted(NAMES)])
        self.assertEqual(forward, backward, "the same files made in another order")
        for entry in entries:
            self.assertEqual(entry.external_attr & 0x01, 0, "read-only: " + entry.filename)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
