"""The Windows Installer package under wine, installed and removed silently as a school's IT does
it on many PCs, each case in a wine prefix of its own made afresh.

Beside what wine_drill reads, the build passes:
  MSI            the package
  MSI_VERSION    the version it installs, major.minor.build
  OLDER_MSI      the same package numbered 1.1.0, to upgrade from
  REBUILT_MSI    the same version built again
  CHANGED_MSI    the same version built with CHANGED_MANUAL, a manual a line longer, in its place
  ZIP            the zip, whose program the package must hold
  MSI_PREFIXES   the folder where each case makes its prefix
  EPOCH          the build's SOURCE_DATE_EPOCH, which dates the package

MsiSummary reads the package's summary with Debian's python3 and its gi bindings of libmsi.
"""

import glob
import os
import re
import shutil
import subprocess
import unittest
import zipfile

from wine_drill import FAREWELL, answer_every_problem, windows_path, words

MSI = os.environ["MSI"]
VERSION = os.environ["MSI_VERSION"]
OLDER_MSI = os.environ["OLDER_MSI"]
REBUILT_MSI = os.environ["REBUILT_MSI"]
CHANGED_MSI = os.environ["CHANGED_MSI"]
CHANGED_MANUAL = os.environ["CHANGED_MANUAL"]
ZIP = os.environ["ZIP"]
WINE_RUNNER = os.environ["WINE_RUN"]

# The name and the maker that Add or Remove Programs lists the drill by, and the page its links
# open: those the drill's farewell gives the learner ("Thank you for playing MAKER's NAME. ... at
# PAGE").
_NAMED = re.search(
    r"playing (?P<maker>[^']+)'s (?P<name>[^.]+)\.(?s:.*) at (?P<page>\S+)$", FAREWELL
)
assert _NAMED, "no maker, name and page in the farewell: %r" % FAREWELL
NAME = _NAMED["name"]
PUBLISHER = _NAMED["maker"]
SUPPORT = "https://" + _NAMED["page"]
INSTALLED = r"C:\Program Files\addition-drill\addition-drill.exe"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# Where Windows Installer keeps what it knows of each product installed for the machine, the icon
# that Add or Remove Programs shows among it.
PRODUCTS = r"HKLM\Software\Classes\Installer\Products"


def registry(keys_output):
    """The keys and their values from what `reg query KEY /s` printed: {key: {name: value}}."""
    keys = {}
    values = None
    for line in keys_output.splitlines():
        if line.startswith("HKEY_"):
            values = keys.setdefault(line.strip(), {})
        elif line.startswith("    ") and values is not None:
            fields = line.strip().split("    ", 2)
            if len(fields) >= 2:
                values[fields[0]] = fields[2] if len(fields) == 3 else ""
    return keys


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


class MsiPackage(unittest.TestCase):
    def setUp(self):
        self.prefix = os.path.join(os.environ["MSI_PREFIXES"], "prefix-" + self._testMethodName)
        self.stop_wine_server()
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.assertFalse(os.path.exists(self.prefix), "the last prefix is still there")
        self.assertEqual(subprocess.run([WINE_RUNNER, self.prefix]).returncode, 0, "no prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")

    def tearDown(self):
        self.stop_wine_server()
        # A prefix is kept to look into only when its case failed.
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and getattr(outcome, "success", False):
            shutil.rmtree(self.prefix, ignore_errors=True)

    def stop_wine_server(self):
        """Ends the prefix's wine server and waits until it has: it writes the registry into the
        prefix as it ends."""
        env = dict(os.environ, WINEPREFIX=self.prefix)
        for server in ("/usr/lib/wine/wineserver64", shutil.which("wineserver")):
            if server and os.access(server, os.X_OK):
                for option in ("-k", "-w"):
                    subprocess.run([server, option], env=env, stderr=subprocess.DEVNULL)
                return

    def wine(self, *arguments, **options):
        return subprocess.run([WINE_RUNNER, self.prefix, *arguments], **options)

    def msiexec(self, action, package):
        """msiexec /i or /x of the package, with no user interface; gives its status."""
        return self.wine("msiexec", action, windows_path(package), "/qn", timeout=120).returncode

    def query(self, key):
        """The keys below key and their values, or {} if there is no such key. A reg that wine
        could not run (as on a heavily loaded machine) is asked again, and fails the test if it
        still cannot, rather than passing for a key that is not there."""
        for _ in range(2):
            result = self.wine("reg", "query", key, "/s", capture_output=True, timeout=60)
            said = result.stdout.decode("latin-1")
            if result.returncode == 0:
                return registry(said)
            if "Unable to find the specified registry key" in said:
                return {}
        self.fail("reg query %s ended with %d: %s" % (key, result.returncode, said[-500:]))

    def entries(self):
        """The uninstall entries that Add or Remove Programs lists under the drill's name."""
        return {k: v for k, v in self.query(UNINSTALL).items() if v.get("DisplayName") == NAME}

    def shortcuts(self):
        """The shortcuts to the drill in the Start menu: the one for everyone on the machine, and
        the user's own, where wine's installer puts a per-machine package's."""
        found = []
        for menu in ("ProgramData", os.path.join("users", "*", "AppData", "Roaming")):
            programs = os.path.join(self.drive_c, menu, "Microsoft", "Windows", "Start Menu")
            found += glob.glob(os.path.join(programs, "**", "*.lnk"), recursive=True)
        return [f for f in found if INSTALLED.encode() in read_file(f)]

    def program_folder(self):
        return os.path.join(self.drive_c, "Program Files", "addition-drill")

    def assertInstalledOnce(self, version):
        folder = self.program_folder()
        self.assertTrue(os.path.isdir(folder), "no C:\\Program Files\\addition-drill")
        self.assertEqual(sorted(os.listdir(folder)), ["addition-drill.exe", "addition-drill.txt"])
        program = read_file(os.path.join(folder, "addition-drill.exe"))
        self.assertEqual(program[:2], b"MZ", "a Windows program")
        with zipfile.ZipFile(ZIP) as archive:
            self.assertEqual(program, archive.read("addition-drill.exe"), "the zip's program")

        shortcuts = self.shortcuts()
        self.assertEqual(len(shortcuts), 1, "one shortcut to the program: %s" % shortcuts)
        self.assertEqual(os.path.basename(shortcuts[0]), NAME + ".lnk")

        entries = self.entries()
        self.assertEqual(len(entries), 1, "one uninstall entry: %s" % list(entries))
        (entry,) = entries.values()
        self.assertEqual(entry.get("DisplayVersion"), version)
        self.assertEqual(entry.get("Publisher"), PUBLISHER)
        self.assertIn("MsiExec.exe /X{", entry.get("UninstallString", ""))
        # Where IT's inventories look for it, and the links that Add or Remove Programs shows.
        self.assertEqual(entry.get("InstallLocation"), "C:\\Program Files\\addition-drill\\")
        for link in ("URLInfoAbout", "HelpLink", "URLUpdateInfo"):
            self.assertEqual(entry.get(link), SUPPORT, link)

        products = [v for v in self.query(PRODUCTS).values() if v.get("ProductName") == NAME]
        self.assertEqual(len(products), 1, "one product registered for the machine")
        icon = products[0].get("ProductIcon", "")
        self.assertTrue(icon.startswith("C:\\"), "the entry's icon: %r" % icon)
        icon_file = os.path.join(self.drive_c, *icon[3:].split("\\"))
        self.assertEqual(read_file(icon_file)[:4], b"\0\0\1\0", "an icon file")

    def assertNothingLeft(self):
        self.assertFalse(os.path.exists(self.program_folder()), "the program's folder is left")
        self.assertEqual(self.shortcuts(), [], "a shortcut is left")
        self.assertEqual(self.entries(), {}, "an uninstall entry is left")
        self.assertEqual(self.query("HKLM\\Software\\" + PUBLISHER), {}, "registry keys are left")

    def test_installs_plays_and_is_removed_silently(self):
        self.assertEqual(self.msiexec("/i", MSI), 0)
        self.assertInstalledOnce(VERSION)

        # The installed program plays a whole set on pipes.
        _, output, status = answer_every_problem(
            [WINE_RUNNER, self.prefix, INSTALLED], os.environ, before="10\n"
        )
        self.assertEqual(status, 0)
        self.assertEqual(output.count(words("RIGHT").encode()), 50)
        self.assertTrue(output.endswith(FAREWELL.encode()), output[-200:])

        self.assertEqual(self.msiexec("/x", MSI), 0)
        self.assertNothingLeft()

    def test_upgrades_an_older_build_to_one_of_each(self):
        self.assertEqual(self.msiexec("/i", OLDER_MSI), 0)
        self.assertInstalledOnce("1.1.0")
        self.assertEqual(self.msiexec("/i", MSI), 0)
        self.assertInstalledOnce(VERSION)
        # The older one, installed again, is refused and leaves the newer as it was.
        self.assertNotEqual(self.msiexec("/i", OLDER_MSI), 0)
        self.assertInstalledOnce(VERSION)
        # Removing the newer leaves nothing of the older either.
        self.assertEqual(self.msiexec("/x", MSI), 0)
        self.assertNothingLeft()

    def test_rebuild_installed_over_itself_leaves_one_entry(self):
        # Built again from the same version and files, the package is the same bytes: the same
        # product, which Windows Installer then does not list twice.
        self.assertEqual(read_file(REBUILT_MSI), read_file(MSI), "a rebuild gives other bytes")
        self.assertEqual(self.msiexec("/i", MSI), 0)
        self.assertEqual(self.msiexec("/i", REBUILT_MSI), 0)
        self.assertInstalledOnce(VERSION)
        self.assertEqual(self.msiexec("/x", REBUILT_MSI), 0)
        self.assertNothingLeft()

    def test_other_build_of_the_version_replaces_it(self):
        # A fix rebuilt without a new version: another product of the same version, which
        # replaces the one installed rather than installing beside it.
        self.assertNotEqual(read_file(CHANGED_MSI), read_file(MSI), "the same package")
        self.assertEqual(self.msiexec("/i", MSI), 0)
        self.assertEqual(self.msiexec("/i", CHANGED_MSI), 0)
        self.assertInstalledOnce(VERSION)
        manual = os.path.join(self.program_folder(), "addition-drill.txt")
        self.assertEqual(read_file(manual), read_file(CHANGED_MANUAL), "the new build's manual")
        self.assertEqual(self.msiexec("/x", CHANGED_MSI), 0)
        self.assertNothingLeft()


class MsiSummary(unittest.TestCase):
    def test_dated_by_the_build(self):
        import gi

        gi.require_version("Libmsi", "1.0")
        from gi.repository import Libmsi

        database = Libmsi.Database.new(MSI, Libmsi.DbFlags.READONLY, None)
        summary = Libmsi.SummaryInfo.new(database, 0)
        # FILETIME: 100 ns steps since 1601, 369 years before the epoch's 1970.
        since_1601 = (int(os.environ["EPOCH"]) + 11644473600) * 10**7
        for dated in (Libmsi.Property.CREATED_TM, Libmsi.Property.LASTSAVED_TM):
            self.assertEqual(summary.get_filetime(dated), since_1601, dated)


if __name__ == "__main__":
    unittest.main()
