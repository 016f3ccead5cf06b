#!/usr/bin/env python3
"""Writes the small photos the resizing tests open: real JPEG and PNG files a few hundred pixels
wide, with four coloured quarters that show the orientation after any scaling.

Run it in this folder and commit what it writes. It needs cjpeg (Debian's libjpeg-turbo-progs)
for the JPEG data; the PNG and the Exif segment are laid out here with the standard library.

  quarters.jpg   320x200, as shown: red top left, green top right, blue bottom left, white
                 bottom right
  quarters.png   the same picture as a PNG with an alpha channel (the white quarter is half
                 transparent)
  rotated.jpg    stored 320x200 with Exif Orientation 6 (turn 90 degrees clockwise to show),
                 shown 200x320 with the same quarters as above; camera data as a phone writes
"""

import os
import struct
import subprocess
import zlib

from make_fixtures import (ASCII, EXIF_POINTER, LONG, MAKE, MODEL, ORIENTATION, PIXEL_X, PIXEL_Y, SHORT, Ref, Tiff,
                           ptr, segment, val)

HERE = os.path.dirname(os.path.abspath(__file__))

RED, GREEN, BLUE, WHITE = (220, 30, 30), (30, 200, 30), (30, 30, 220), (255, 255, 255)


def shown(x, y, w, h):
    """The colour at (x, y) of a w x h picture as it is meant to be seen."""
    left, top = x < w // 2, y < h // 2
    if top:
        return RED if left else GREEN
    return BLUE if left else WHITE


def ppm(w, h, pixel):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows += bytes(pixel(x, y))
    return b"P6\n%d %d\n255\n" % (w, h) + bytes(rows)


def cjpeg(ppm_bytes):
    return subprocess.run(["cjpeg", "-quality", "92", "-optimize"], input=ppm_bytes, check=True,
                          capture_output=True).stdout


def with_exif(jpeg_bytes, tiff_bytes):
    """The JPEG with an Exif APP1 segment after its JFIF segment."""
    assert jpeg_bytes[:4] == b"\xff\xd8\xff\xe0"
    jfif_end = 4 + struct.unpack(">H", jpeg_bytes[4:6])[0]
    return jpeg_bytes[:jfif_end] + segment(0xE1, b"Exif\x00\x00" + tiff_bytes) + jpeg_bytes[jfif_end:]


def png(w, h, pixel):
    raw = bytearray()
    for y in range(h):
        raw.append(0)  # no filter
        for x in range(w):
            r, g, b = pixel(x, y)
            raw += bytes((r, g, b, 128 if (r, g, b) == WHITE else 255))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def phone_exif(stored_w, stored_h):
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"PostmillPhone\x00"),
        val(MODEL, ASCII, b"PM-2\x00"),
        val(ORIENTATION, SHORT, [6]),
        ptr(EXIF_POINTER, Ref("exif")),
    ])
    t.directory("exif", [
        val(PIXEL_X, LONG, [stored_w]),
        val(PIXEL_Y, LONG, [stored_h]),
    ])
    return t.build()


def main():
    w, h = 320, 200
    files = {
        "quarters.jpg": cjpeg(ppm(w, h, lambda x, y: shown(x, y, w, h))),
        "quarters.png": png(w, h, lambda x, y: shown(x, y, w, h)),
    }
    # Orientation 6 shows the stored pixel (sx, sy) at (stored_h - 1 - sy, sx): the stored
    # picture is the shown one (h x w, upright) turned a quarter anticlockwise.
    sw, sh = 320, 200
    stored = ppm(sw, sh, lambda sx, sy: shown(sh - 1 - sy, sx, sh, sw))
    files["rotated.jpg"] = with_exif(cjpeg(stored), phone_exif(sw, sh))
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
