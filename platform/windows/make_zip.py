"""make_zip.py OUTPUT [EPOCH] NAME=PATH...: the zip at OUTPUT, holding each PATH as NAME in the
order given, the same bytes wherever and whenever it is built: every entry dated by EPOCH,
the build's SOURCE_DATE_EPOCH (else the environment's), in UTC, and
marked as made on Windows, with no Unix modes for the umask to change."""

import os
import sys
import time
import zipfile


def main(output, fallback, *entries):
    value = fallback or os.environ.get("SOURCE_DATE_EPOCH")
    stamp = time.gmtime(int(value) if value else time.time())
    # A zip's dates are those of MS-DOS, which start in 1980.
    date_time = max(stamp[:6], (1980, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(output + ".part", "w") as archive:
        for entry in entries:
            name, path = entry.split("=", 1)
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 0
            # The archive flag alone, as Windows itself marks a file it zips.
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main(*sys.argv[1:])
