#!/usr/bin/env python3
"""Draws the busy indicator's animation: eight dots on a ring, one bright dot running round.
Writes resources/skin/Pellmark/image/loading.gif (run from the repository root)."""
import math
import struct

SIZE = 48
FRAMES = 8
# palette index 0 transparent, 1..FRAMES shades from bright to faint
PALETTE = [(0, 0, 0)] + [(int(40 + 200 * (1 - i / FRAMES)),) * 2 + (255,) for i in range(FRAMES)]
PALETTE += [(0, 0, 0)] * (128 - len(PALETTE))


def frame(n):
    px = bytearray(SIZE * SIZE)
    c = SIZE / 2
    for k in range(8):
        a = 2 * math.pi * k / 8
        x, y = c + 16 * math.cos(a), c + 16 * math.sin(a)
        shade = 1 + (n - k) % FRAMES
        for j in range(SIZE):
            for i in range(SIZE):
                if (i + 0.5 - x) ** 2 + (j + 0.5 - y) ** 2 <= 16:
                    px[j * SIZE + i] = shade
    return bytes(px)


def lzw_literals(data, min_size=7):
    # Literal codes only, with a clear code often enough that the code width stays 8 bits.
    clear = 1 << min_size
    codes = [clear]
    for i, b in enumerate(data):
        if i and i % 100 == 0:
            codes.append(clear)
        codes.append(b)
    codes.append(clear + 1)
    out = bytes(codes)  # 8-bit codes pack byte by byte
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    blocks += b"\x00"
    return bytes(blocks)


def main():
    g = bytearray(b"GIF89a")
    g += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x70 | 6, 0, 0)
    for r, gg, b in PALETTE:
        g += bytes([r, gg, b])
    g += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for n in range(FRAMES):
        g += b"\x21\xf9\x04" + struct.pack("<BHBB", 0x09, 10, 0, 0)
        g += b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        g += lzw_literals(frame(n))
    g += b"\x3b"
    with open("resources/skin/Pellmark/image/loading.gif", "wb") as f:
        f.write(g)


if __name__ == "__main__":
    main()
