"""make_msi.py WIXL WXS VERSION PROGRAM MANUAL ICON OUTPUT [EPOCH]: the Windows Installer package
at OUTPUT, numbered VERSION, made by wixl from WXS and the three files, the same bytes from the
same version and files wherever and whenever it is built.

wixl dates the package's summary and the files in its cabinet by the clock and the files' own
times, and draws its package code at random: here the files are dated by EPOCH, the product and package codes are
drawn from the version and the files, and the summary is dated and numbered after wixl has
written it. EPOCH is the build's SOURCE_DATE_EPOCH (the environment's when it was configured,
else the time of the commit built); without one, the environment's is taken. Needs Debian's
python3 with the gi bindings of libmsi (gir1.2-libmsi-1.0).
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

import gi

gi.require_version("Libmsi", "1.0")
from gi.repository import Libmsi  # noqa: E402

# Windows' FILETIME counts 100 ns from 1601; the epoch counts seconds from 1970.
FILETIME_1970 = 11644473600 * 10**7


def epoch(fallback):
    value = fallback or os.environ.get("SOURCE_DATE_EPOCH")
    return int(value) if value else int(time.time())


# The Upgrade table's attribute that takes in the highest version it names.
VERSION_MAX_INCLUSIVE = 0x200


def same_version_upgrades(database):
    """Makes the major upgrade replace an installed build of the same version too, as WiX's
    AllowSameVersionUpgrades does and wixl cannot: a fix rebuilt without a new version is another
    product, which would otherwise install beside the first, a second entry of the same version in
    Add or Remove Programs. The attributes are part of the table's key: the row is written again."""
    columns = "`UpgradeCode`, `VersionMin`, `VersionMax`, `Language`, `Attributes`, `Remove`, " \
        "`ActionProperty`"
    detected = "`ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    query = Libmsi.Query.new(database, "SELECT %s FROM `Upgrade` WHERE %s" % (columns, detected))
    query.execute(None)
    row = query.fetch()
    query.close()
    fields = [None if row.is_null(i) else row.get_string(i) for i in range(1, 8)]
    attributes = row.get_int(5) | VERSION_MAX_INCLUSIVE
    Libmsi.Query.new(database, "DELETE FROM `Upgrade` WHERE " + detected).execute(None)
    record = Libmsi.Record.new(7)
    for i, value in enumerate(fields, 1):
        if i == 5:
            record.set_int(i, attributes)
        elif value is not None:
            record.set_string(i, value)
    insert = "INSERT INTO `Upgrade` (%s) VALUES (?, ?, ?, ?, ?, ?, ?)" % columns
    Libmsi.Query.new(database, insert).execute(record)


def main(wixl, wxs, version, program, manual, icon, output, fallback=""):
    stamp = epoch(fallback)
    with open(wxs, encoding="utf-8") as f:
        source = f.read()
    # The upgrade code, the product's for ever, is the namespace of the codes drawn here.
    upgrade_code = uuid.UUID(re.search(r'UpgradeCode="([0-9A-Fa-f-]{36})"', source).group(1))

    with tempfile.TemporaryDirectory() as staging:
        content = hashlib.sha256(source.encode("utf-8") + version.encode("ascii"))
        files = {}
        for name, path in (("program", program), ("manual", manual), ("icon", icon)):
            staged = os.path.join(staging, name + os.path.splitext(path)[1])
            shutil.copyfile(path, staged)
            os.chmod(staged, 0o644)
            os.utime(staged, (stamp, stamp))
            with open(staged, "rb") as f:
                content.update(hashlib.sha256(f.read()).digest())
            files[name] = os.path.basename(staged)
        digest = content.hexdigest()
        product_code = uuid.uuid5(upgrade_code, "product " + digest)
        package_code = uuid.uuid5(upgrade_code, "package " + digest)

        # wixl finds the files it packs only by paths relative to where it runs, and writes the
        # cabinet's times in the local time zone. An attribute it does not know it drops with no
        # more than a warning: here that fails the build.
        env = dict(os.environ, TZ="UTC", G_DEBUG="fatal-warnings")
        packed = os.path.join(staging, "package.msi")
        subprocess.run(
            [wixl, "--arch", "x64", "--define", "Version=" + version,
             "--define", "ProductCode=" + str(product_code).upper(),
             "--define", "Program=" + files["program"], "--define", "Manual=" + files["manual"],
             "--define", "Icon=" + files["icon"], "--output", packed, os.path.abspath(wxs)],
            cwd=staging, env=env, check=True)

        database = Libmsi.Database.new(packed, Libmsi.DbFlags.TRANSACT, None)
        summary = Libmsi.SummaryInfo.new(database, 3)
        summary.set_string(Libmsi.Property.UUID, "{%s}" % str(package_code).upper())
        for dated in (Libmsi.Property.CREATED_TM, Libmsi.Property.LASTSAVED_TM):
            summary.set_filetime(dated, FILETIME_1970 + stamp * 10**7)
        summary.persist()
        same_version_upgrades(database)
        database.commit()
        del summary, database
        shutil.copyfile(packed, output)


if __name__ == "__main__":
    main(*sys.argv[1:])
