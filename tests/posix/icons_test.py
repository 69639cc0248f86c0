"""icons_test.py SOURCE_DIR: tools/make-icons makes each platform's icons from the one drawing:
the Windows icon in the sizes Explorer picks, crisp at 16 pixels; the Linux menu's scalable icon;
and the web app's icons, the maskable one with its mark inside the part that every mask keeps."""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SOURCE = sys.argv[1]
DRAWING = os.path.join(SOURCE, "icon", "addition-drill.svg")
# The console's colours: its black, its grey text, its window's frame.
COLOURS = {(0, 0, 0), (0xC0, 0xC0, 0xC0), (0x5A, 0x5A, 0x5A)}


def png_pixels(path):
    """The width, the height and the rows of (r, g, b, a) of a non-interlaced PNG: colour of 8
    bits with or without alpha, or a palette of 1 to 8 bits with its transparency."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, palette, alphas = 8, b"", [], b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert interlace == 0 and (
                (colour in (2, 6) and depth == 8) or (colour == 3 and depth in (1, 2, 4, 8))
            ), (depth, colour, interlace)
        elif kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alphas = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    # The bytes a filter steps back by, and the bytes of a row.
    channels = {6: 4, 2: 3, 3: 1}[colour]
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + guess) & 0xFF
        if colour == 3:
            per_byte = 8 // depth
            indices = [
                (line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                for x in range(width)
            ]
            rows.append(
                [palette[i] + ((alphas[i],) if i < len(alphas) else (255,)) for i in indices]
            )
        else:
            rows.append(
                [
                    tuple(line[x : x + 3]) + ((line[x + 3],) if channels == 4 else (255,))
                    for x in range(0, stride, channels)
                ]
            )
        previous = line
    return width, height, rows


class Icons(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.out = cls.scratch.name
        subprocess.run([os.path.join(SOURCE, "tools", "make-icons"), cls.out], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_windows_icon_holds_the_sizes_explorer_picks_and_is_crisp_at_16(self):
        ico = os.path.join(self.out, "windows", "addition-drill.ico")
        listing = subprocess.run(["icotool", "--list", ico], capture_output=True, text=True,
                                 check=True).stdout
        sizes = sorted(int(w.split("=")[1]) for w in listing.split() if w.startswith("--width="))
        self.assertEqual(sizes, [16, 24, 32, 48, 256])

        subprocess.run(["icotool", "--extract", "--width=16", "--output", self.out, ico],
                       check=True)
        (small,) = [f for f in os.listdir(self.out) if f.endswith("16x16x32.png")]
        width, height, rows = png_pixels(os.path.join(self.out, small))
        self.assertEqual((width, height), (16, 16))
        # Every pixel but the rounded corners' is wholly one of the console's colours: each edge
        # of the drawing falls on a pixel's edge, and nothing is blurred at the smallest size.
        blurred = [
            (x, y, pixel)
            for y, row in enumerate(rows)
            for x, pixel in enumerate(row)
            if not (min(x, 15 - x) < 2 and min(y, 15 - y) < 2)
            and (pixel[3] != 255 or pixel[:3] not in COLOURS)
        ]
        self.assertEqual(blurred[:8], [], "%d pixels blurred" % len(blurred))
        # The plus, across the middle: its bar, black on each side, in the frame.
        middle = [rows[8][x][:3] for x in range(16)]
        self.assertEqual(middle[2:14], [(0xC0, 0xC0, 0xC0)] * 12)
        self.assertEqual(middle[1], (0, 0, 0))
        self.assertEqual(middle[0], (0x5A, 0x5A, 0x5A))

    def test_linux_icon_is_the_drawing_in_the_scalable_folder(self):
        icon = os.path.join(self.out, "hicolor", "scalable", "apps", "addition-drill.svg")
        with open(icon, "rb") as made, open(DRAWING, "rb") as drawn:
            self.assertEqual(made.read(), drawn.read())

    def test_web_icons_have_their_sizes(self):
        for name, size in (("icon-192.png", 192), ("icon-512.png", 512),
                           ("icon-maskable-512.png", 512)):
            with self.subTest(name):
                width, height, _ = png_pixels(os.path.join(self.out, "web", name))
                self.assertEqual((width, height), (size, size))

    def test_maskable_icon_keeps_its_mark_within_the_central_80_percent(self):
        width, height, rows = png_pixels(os.path.join(self.out, "web", "icon-maskable-512.png"))
        safe = 0.4 * width
        marked = 0
        for y, row in enumerate(rows):
            for x, (r, g, b, a) in enumerate(row):
                # Opaque to the edges: a mask may keep any of it.
                if a != 255:
                    self.fail("transparent at %d, %d" % (x, y))
                if (r, g, b) != (0, 0, 0):
                    marked += 1
                    distance = math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2)
                    if distance > safe:
                        self.fail("the mark at %d, %d is %.0f px out, past %.0f"
                                  % (x, y, distance, safe))
        # The plus covers a good part of it, not a speck.
        self.assertGreater(marked, width * height // 5)


if __name__ == "__main__":
    # Without the drawing's tools nothing can be made: say so, and count as skipped, never passed.
    for tool in ("rsvg-convert", "icotool"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
