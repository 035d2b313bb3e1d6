#!/usr/bin/env python3
"""Rewrites PNG files so that they decode quickly, with exactly the same pixels.

rsvg-convert (cairo) writes each row with the filter that compresses best, mostly Paeth,
and undoing Paeth is most of what libpng spends on a picture: the background took 32 ms to
decode, 11 ms with no filter at all, for a file of the same size (zlib level 9). So every
row is stored unfiltered and the pixels are compressed again at level 9; chunks other than
IHDR, IDAT and IEND are kept as they are. 8-bit, non-interlaced pictures only (what the
renderer writes); any other file is left alone with a word.

    python3 tools/assets/repack_png.py [FILE.png ...]     # default: assets/Images/*.png
"""

from __future__ import annotations

import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by colour type


def chunks(data: bytes):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def unfilter(raw: bytes, width: int, height: int, bpp: int) -> list[bytearray]:
    stride = width * bpp
    rows: list[bytearray] = []
    prior = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        row = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + prior[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + prior[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = row[i - bpp] if i >= bpp else 0
                b = prior[i]
                c = prior[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[i] = (row[i] + pred) & 255
        elif kind != 0:
            raise ValueError(f"unknown filter {kind}")
        rows.append(row)
        prior = row
    return rows


def repack(path: Path) -> bool:
    data = path.read_bytes()
    if data[:8] != SIGNATURE:
        print(f"{path}: not a PNG, left alone", file=sys.stderr)
        return False
    parts = list(chunks(data))
    header = next(body for kind, body in parts if kind == b"IHDR")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        print(f"{path}: not an 8-bit non-interlaced picture, left alone", file=sys.stderr)
        return False
    bpp = CHANNELS[colour]
    raw = zlib.decompress(b"".join(body for kind, body in parts if kind == b"IDAT"))
    rows = unfilter(raw, width, height, bpp)
    plain = b"".join(b"\0" + bytes(row) for row in rows)
    out = bytearray(SIGNATURE)
    wrote_pixels = False
    for kind, body in parts:
        if kind == b"IDAT":
            if not wrote_pixels:
                out += chunk(b"IDAT", zlib.compress(plain, 9))
                wrote_pixels = True
            continue
        out += chunk(kind, body)
    if bytes(out) != data:
        path.write_bytes(bytes(out))
    return True


def main(argv: list[str]) -> int:
    files = [Path(a) for a in argv] or sorted((ROOT / "assets" / "Images").glob("*.png"))
    done = sum(repack(f) for f in files)
    print(f"repacked {done} of {len(files)} pictures")
    return 0 if done == len(files) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
