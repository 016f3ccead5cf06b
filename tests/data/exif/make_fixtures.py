#!/usr/bin/env python3
"""Writes the small JPEG and GIF files the Exif reader's tests open.

Deterministic, standard library only: run it in this folder and commit what it writes.
Every JPEG holds a valid 8x8 grey baseline image; the APP1 segment's TIFF structure is laid
out here byte by byte, so that broken offsets, counts and types can be placed on purpose.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT = (
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)
SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, SBYTE: 1, UNDEFINED: 1,
         SSHORT: 2, SLONG: 4, SRATIONAL: 8, FLOAT: 4}

# Tags used below.
IMAGE_DESCRIPTION, MAKE, MODEL, ORIENTATION = 270, 271, 272, 274
BITS_PER_SAMPLE, COMPRESSION = 258, 259
X_RESOLUTION, Y_RESOLUTION, RESOLUTION_UNIT = 282, 283, 296
SOFTWARE, DATE_TIME, ARTIST, WHITE_POINT = 305, 306, 315, 318
JPEG_IF, JPEG_IF_LENGTH, YCBCR_POSITIONING = 513, 514, 531
COPYRIGHT, EXIF_POINTER, GPS_POINTER = 33432, 34665, 34853
EXPOSURE_TIME, F_NUMBER, EXPOSURE_PROGRAM, ISO = 33434, 33437, 34850, 34855
EXIF_VERSION, DATE_TIME_ORIGINAL = 36864, 36867
EXPOSURE_BIAS, METERING_MODE, FLASH, FOCAL_LENGTH, MAKER_NOTE = 37380, 37383, 37385, 37386, 37500
PIXEL_X, PIXEL_Y, INTEROP_POINTER = 40962, 40963, 40965


class Ref:
    """The offset of a directory or a blob, known once the layout is done."""

    def __init__(self, label):
        self.label = label


def val(tag, typ, values):
    """An entry with values; ASCII and UNDEFINED take bytes, the others a list."""
    return ("val", tag, typ, values)


def ptr(tag, target):
    """A LONG entry holding the offset of a directory or blob (a Ref) or a raw number."""
    return ("ptr", tag, target)


def raw(tag, typ, count, field):
    """An entry written as given: count and the four-byte value field, nothing checked."""
    return ("raw", tag, typ, count, field)


class Tiff:
    def __init__(self, order):
        self.order = order  # "<" little-endian (II), ">" big-endian (MM)
        self.dirs = []      # (label, entries, next, count_override)
        self.blobs = []     # (label, bytes)

    def directory(self, label, entries, next_=0, count=None):
        self.dirs.append((label, entries, next_, count))

    def blob(self, label, data):
        self.blobs.append((label, data))

    def encode(self, typ, values):
        o = self.order
        if typ in (ASCII, UNDEFINED):
            return bytes(values)
        if typ == BYTE:
            return bytes(values)
        if typ == SHORT:
            return b"".join(struct.pack(o + "H", v) for v in values)
        if typ == SSHORT:
            return b"".join(struct.pack(o + "h", v) for v in values)
        if typ == LONG:
            return b"".join(struct.pack(o + "I", v) for v in values)
        if typ == SLONG:
            return b"".join(struct.pack(o + "i", v) for v in values)
        if typ == RATIONAL:
            return b"".join(struct.pack(o + "II", a, b) for a, b in values)
        if typ == SRATIONAL:
            return b"".join(struct.pack(o + "ii", a, b) for a, b in values)
        if typ == FLOAT:
            return b"".join(struct.pack(o + "f", v) for v in values)
        raise ValueError(typ)

    def build(self, ifd0="ifd0"):
        # First pass: sizes and offsets. Each directory is followed by its out-of-line values.
        offsets = {}
        pos = 8
        for label, entries, _, _ in self.dirs:
            offsets[label] = pos
            pos += 2 + 12 * len(entries) + 4
            for e in entries:
                if e[0] == "val":
                    n = len(self.encode(e[2], e[3]))
                    if n > 4:
                        pos += n + (n & 1)
        for label, data in self.blobs:
            offsets[label] = pos
            pos += len(data) + (len(data) & 1)

        def resolve(x):
            return offsets[x.label] if isinstance(x, Ref) else x

        o = self.order
        out = bytearray(b"II" if o == "<" else b"MM")
        out += struct.pack(o + "HI", 42, resolve(Ref(ifd0)))
        for label, entries, next_, count in self.dirs:
            assert len(out) == offsets[label]
            data_at = len(out) + 2 + 12 * len(entries) + 4
            data = bytearray()
            out += struct.pack(o + "H", len(entries) if count is None else count)
            for e in entries:
                if e[0] == "val":
                    _, tag, typ, values = e
                    enc = self.encode(typ, values)
                    n = len(enc) // SIZES[typ]
                    if len(enc) <= 4:
                        field = enc.ljust(4, b"\0")  # left-justified in either byte order
                    else:
                        field = struct.pack(o + "I", data_at + len(data))
                        data += enc + b"\0" * (len(enc) & 1)
                    out += struct.pack(o + "HHI", tag, typ, n) + field
                elif e[0] == "ptr":
                    out += struct.pack(o + "HHII", e[1], LONG, 1, resolve(e[2]))
                else:
                    _, tag, typ, n, field = e
                    out += struct.pack(o + "HHII", tag, typ, n, field)
            out += struct.pack(o + "I", resolve(next_))
            out += data
        for label, data in self.blobs:
            assert len(out) == offsets[label]
            out += data + b"\0" * (len(data) & 1)
        return bytes(out)


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


# An 8x8 grey baseline image: all quantizers 1, one Huffman code of length 1 in each table
# (DC category 0, AC end of block), so the only block is "0" "0" padded with one bits.
IMAGE = (
    segment(0xDB, b"\x00" + b"\x01" * 64)
    + segment(0xC0, struct.pack(">BHHB", 8, 8, 8, 1) + b"\x01\x11\x00")
    + segment(0xC4, b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00")
    + segment(0xC4, b"\x10" + b"\x01" + b"\x00" * 15 + b"\x00")
    + segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    + b"\x3f"
    + b"\xff\xd9"
)
SOI = b"\xff\xd8"
JFIF = segment(0xE0, b"JFIF\x00\x01\x01\x01\x00\x48\x00\x48\x00\x00")
XMP = segment(0xE1, b"http://ns.adobe.com/xap/1.0/\x00<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")


def jpeg(tiff_bytes, before=b""):
    return SOI + before + segment(0xE1, b"Exif\x00\x00" + tiff_bytes) + IMAGE


def camera_le():
    t = Tiff("<")
    t.directory("ifd0", [
        val(BITS_PER_SAMPLE, SHORT, [8, 8, 8]),
        val(IMAGE_DESCRIPTION, ASCII, b"Tower\tof \x8eilina\x00"),  # a tab, and Windows-1250
        val(MAKE, ASCII, b"PostmillCam\x00"),
        val(MODEL, ASCII, b"PM-1 Mark II\x00"),
        val(ORIENTATION, SHORT, [1]),
        val(X_RESOLUTION, RATIONAL, [(72, 1)]),
        val(Y_RESOLUTION, RATIONAL, [(72, 1)]),
        val(RESOLUTION_UNIT, SHORT, [2]),
        val(SOFTWARE, ASCII, b"make_fixtures\x00"),
        val(DATE_TIME, ASCII, b"2004:04:03 13:05:09\x00"),
        val(ARTIST, ASCII, b"\x00"),
        val(WHITE_POINT, RATIONAL, [(313, 1000), (329, 1000)]),
        val(YCBCR_POSITIONING, SHORT, [1]),
        val(COPYRIGHT, ASCII, b"(c) 2004 Jan Nov\xe1k\x00"),
        ptr(EXIF_POINTER, Ref("exif")),
    ])
    t.directory("exif", [
        val(EXPOSURE_TIME, RATIONAL, [(1, 60)]),
        val(F_NUMBER, RATIONAL, [(28, 10)]),
        val(EXPOSURE_PROGRAM, SHORT, [2]),
        val(ISO, SHORT, [100]),
        val(EXIF_VERSION, UNDEFINED, b"0220"),
        val(DATE_TIME_ORIGINAL, ASCII, b"2004:04:03 13:05:08\x00"),
        val(EXPOSURE_BIAS, SRATIONAL, [(-1, 3)]),
        val(METERING_MODE, SHORT, [5]),
        val(FLASH, SHORT, [0]),
        val(FOCAL_LENGTH, RATIONAL, [(58, 10)]),
        val(MAKER_NOTE, UNDEFINED, bytes(range(0x10, 0x10 + 50))),
        val(0x9998, BYTE, [1, 2, 3, 250, 0]),  # no name in the table
        val(0x9999, SLONG, [-7]),
        val(PIXEL_X, SHORT, [640]),
        val(PIXEL_Y, LONG, [480]),
    ])
    return t.build()


def fnumber_fifths_le():
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"FifthsCam\x00"),
        val(X_RESOLUTION, RATIONAL, [(1, 3)]),
        ptr(EXIF_POINTER, Ref("exif")),
    ])
    t.directory("exif", [
        val(EXPOSURE_TIME, RATIONAL, [(10, 1250)]),
        val(F_NUMBER, RATIONAL, [(14, 5)]),  # f/2.8 as many writers store it
        val(FOCAL_LENGTH, RATIONAL, [(173, 3)]),
    ])
    return t.build()


def gps_be():
    t = Tiff(">")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"BigEndian\x00"),
        val(MODEL, ASCII, b"BE-2\x00"),
        val(X_RESOLUTION, RATIONAL, [(300, 1)]),
        val(DATE_TIME, ASCII, b"2011:12:31 23:59:58\x00"),
        ptr(EXIF_POINTER, Ref("exif")),
        ptr(GPS_POINTER, Ref("gps")),
    ])
    t.directory("exif", [
        val(F_NUMBER, RATIONAL, [(56, 10)]),
        val(ISO, SHORT, [400]),
        val(FOCAL_LENGTH, RATIONAL, [(50, 1)]),
        val(PIXEL_X, SHORT, [8]),
        val(PIXEL_Y, SHORT, [8]),
        ptr(INTEROP_POINTER, Ref("interop")),
    ])
    t.directory("interop", [
        val(1, ASCII, b"R98\x00"),
        val(2, UNDEFINED, b"0100"),
    ])
    t.directory("gps", [
        val(0, BYTE, [2, 2, 0, 0]),
        val(1, ASCII, b"N\x00"),
        val(2, RATIONAL, [(50, 1), (5, 1), (1234, 100)]),
        val(3, ASCII, b"E\x00"),
        val(4, RATIONAL, [(14, 1), (25, 1), (3600, 100)]),
        val(5, BYTE, [0]),
        val(6, RATIONAL, [(2351, 10)]),
        val(7, RATIONAL, [(13, 1), (5, 1), (9, 1)]),
        val(29, ASCII, b"2011:12:31\x00"),
        val(30, SHORT, [0]),
    ])
    return t.build()


def thumbnail_le():
    thumb = SOI + IMAGE
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"ThumbCam\x00"),
        val(X_RESOLUTION, RATIONAL, [(72, 1)]),
        ptr(EXIF_POINTER, Ref("exif")),
    ], next_=Ref("ifd1"))
    t.directory("exif", [
        val(EXPOSURE_TIME, RATIONAL, [(1, 125)]),
        val(PIXEL_X, LONG, [8]),
        val(PIXEL_Y, LONG, [8]),
    ])
    t.directory("ifd1", [
        val(COMPRESSION, SHORT, [6]),
        val(X_RESOLUTION, RATIONAL, [(72, 1)]),
        val(RESOLUTION_UNIT, SHORT, [2]),
        ptr(JPEG_IF, Ref("thumb")),
        val(JPEG_IF_LENGTH, LONG, [len(thumb)]),
    ])
    t.blob("thumb", thumb)
    return t.build()


def self_next_le():
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"LoopCam\x00"),
        val(MODEL, ASCII, b"L-1\x00"),
    ], next_=Ref("ifd0"))
    return t.build()


def self_pointer_le():
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"LoopCam\x00"),
        ptr(EXIF_POINTER, Ref("ifd0")),
        val(MODEL, ASCII, b"L-2\x00"),
    ])
    return t.build()


def offset_past_64k_le():
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"FarCam\x00"),
        ptr(EXIF_POINTER, Ref("exif")),
        ptr(GPS_POINTER, 0x10000),
        val(MODEL, ASCII, b"F-1\x00"),
    ], next_=70000)
    t.directory("exif", [
        val(F_NUMBER, RATIONAL, [(28, 10)]),
        raw(EXPOSURE_TIME, RATIONAL, 1, 0x10004),
    ])
    return t.build()


def unsupported_types_le():
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"TypeCam\x00"),
        ptr(EXIF_POINTER, Ref("exif")),
        val(MODEL, ASCII, b"T-1\x00"),
        val(ORIENTATION, SSHORT, [1]),
        val(COPYRIGHT, ASCII, b"never listed\x00"),
    ], next_=Ref("ifd1"))
    t.directory("exif", [
        val(EXPOSURE_TIME, RATIONAL, [(1, 60)]),
        val(0x9999, FLOAT, [2.5]),
        val(F_NUMBER, RATIONAL, [(28, 10)]),
    ])
    t.directory("ifd1", [
        val(COMPRESSION, SHORT, [6]),
    ])
    return t.build()


def huge_counts_le():
    t = Tiff("<")
    t.directory("ifd0", [
        val(MAKE, ASCII, b"HugeCam\x00"),
        ptr(EXIF_POINTER, Ref("exif")),
        ptr(GPS_POINTER, Ref("gps")),
        val(MODEL, ASCII, b"H-1\x00"),
    ], next_=Ref("ifd1"))
    # 0x20000000 rationals are 2^32 bytes: zero in 32-bit arithmetic.
    t.directory("exif", [raw(F_NUMBER, RATIONAL, 0x20000000, 8)])
    t.directory("gps", [raw(27, UNDEFINED, 0xFFFFFFFF, 8)])
    # Claims 65535 entries and holds one.
    t.directory("ifd1", [val(COMPRESSION, SHORT, [6])], count=0xFFFF)
    return t.build()


def long_chain_le():
    # Forty directories, each chained to the next: more than any real file holds.
    t = Tiff("<")
    for i in range(40):
        t.directory("ifd%d" % i, [val(0x9000 + i, SHORT, [i])],
                    next_=Ref("ifd%d" % (i + 1)) if i < 39 else 0)
    return t.build()


def bad_tiff_header():
    return b"IM\x2a\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00"


def gif():
    # GIF89a, 1x1, two-colour table, one LZW-coded pixel.
    return (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
            b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")


def main():
    camera = jpeg(camera_le(), before=JFIF)
    files = {
        "camera_le.jpg": camera,
        "fnumber_fifths_le.jpg": jpeg(fnumber_fifths_le()),
        "gps_be.jpg": jpeg(gps_be(), before=JFIF + XMP),
        "thumbnail_le.jpg": jpeg(thumbnail_le()),
        "self_next_le.jpg": jpeg(self_next_le()),
        "self_pointer_le.jpg": jpeg(self_pointer_le()),
        "offset_past_64k_le.jpg": jpeg(offset_past_64k_le()),
        "unsupported_types_le.jpg": jpeg(unsupported_types_le()),
        "huge_counts_le.jpg": jpeg(huge_counts_le()),
        "long_chain_le.jpg": jpeg(long_chain_le()),
        "bad_tiff_header.jpg": jpeg(bad_tiff_header()),
        "no_exif.jpg": SOI + JFIF + IMAGE,
        # Cut inside the Exif directory's values, five bytes into DateTimeOriginal.
        "truncated.jpg": camera[:camera.index(b"2004:04:03 13:05:08") + 5],
        "tiny.gif": gif(),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
