#!/usr/bin/env python3
"""Writes data/conf/logo.gif, the starter logo of a new weblog: a white "P" on a blue square.

Standard library only, and deterministic: the same bytes on every run. The letter is drawn with
4x4 supersampling and blended over the background in a small palette, so its edges stay smooth.

    python3 tools/make_logo.py [OUTPUT]
"""

import math
import pathlib
import struct
import sys

SIZE = 96
SAMPLES = 4
LEVELS = 16  # blend steps between background and letter
BACKGROUND = (0x2B, 0x59, 0xC3)
LETTER = (0xFF, 0xFF, 0xFF)


def inside_letter(x: float, y: float) -> bool:
    """The "P": a stem and a bowl, in a 96 x 96 box."""
    stem = 31 <= x <= 45 and 20 <= y <= 76
    cx, cy = 47.0, 40.0
    r = math.hypot(x - cx, y - cy)
    bowl = x >= 38 and 8.0 <= r <= 20.0
    bar_top = 38 <= x <= 47 and 20 <= y <= 32
    bar_bottom = 38 <= x <= 47 and 48 <= y <= 60
    return stem or bowl or bar_top or bar_bottom


def coverage_levels() -> list[int]:
    pixels = []
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        for px in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    if inside_letter(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                        hits += 1
            pixels.append(round(hits * (LEVELS - 1) / (SAMPLES * SAMPLES)))
    return pixels


def palette() -> bytes:
    out = bytearray()
    for i in range(LEVELS):
        t = i / (LEVELS - 1)
        out += bytes(round(b + (l - b) * t) for b, l in zip(BACKGROUND, LETTER))
    return bytes(out)


def lzw(indices: list[int], min_code_size: int) -> bytes:
    """GIF's variable-length LZW, codes packed least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0
    code_size = min_code_size + 1

    def emit(code: int) -> None:
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += code_size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    current: tuple[int, ...] = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            code_size = min_code_size + 1
        current = (index,)
    if current:
        emit(table[current])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(width: int, height: int, colours: bytes, indices: list[int]) -> bytes:
    table_bits = max(1, math.ceil(math.log2(len(colours) // 3)))
    colours = colours.ljust(3 * (1 << table_bits), b"\0")
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | (table_bits - 1) << 4 | (table_bits - 1), 0, 0)
    data += colours
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_code_size = max(2, table_bits)
    data.append(min_code_size)
    packed = lzw(indices, min_code_size)
    for i in range(0, len(packed), 255):
        chunk = packed[i : i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00\x3b"
    return bytes(data)


def main() -> None:
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        pathlib.Path(__file__).resolve().parent.parent / "data" / "conf" / "logo.gif")
    target.write_bytes(gif(SIZE, SIZE, palette(), coverage_levels()))
    print(target)


if __name__ == "__main__":
    main()
