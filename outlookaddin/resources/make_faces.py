#!/usr/bin/env python3
"""Draws the add-in's three 16x16 button faces and writes them as 24-bit BMP
files beside this script: a telephone handset, a person with a plus sign,
and a gear for the options."""
import os
import struct

SIZE = 16
GREY = (192, 192, 192)  # the face's background
DARK = (32, 32, 96)
GREEN = (0, 128, 0)
SKIN = (64, 96, 160)


def blank():
    return [[GREY for _ in range(SIZE)] for _ in range(SIZE)]


def put(img, x, y, colour):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        img[y][x] = colour


def phone():
    img = blank()
    for x in range(3, 13):  # the handset's bar
        put(img, x, 3, DARK)
        put(img, x, 4, DARK)
    for y in range(3, 8):  # ear and mouth pieces
        for x in (2, 3, 12, 13):
            put(img, x, y, DARK)
    for y in range(8, 14):  # the base
        for x in range(4, 12):
            put(img, x, y, DARK)
    for y in (9, 11):
        for x in (5, 7, 9):
            put(img, x, y, GREY)
    return img


def addparty():
    img = blank()
    for y in range(2, 7):  # head
        for x in range(4, 9):
            if (x - 6) ** 2 + (y - 4) ** 2 <= 5:
                put(img, x, y, SKIN)
    for y in range(8, 14):  # body
        for x in range(2 + (13 - y) // 3, 11 - (13 - y) // 3):
            put(img, x, y, SKIN)
    for i in range(9, 16):  # the plus sign
        put(img, i, 11, GREEN)
        put(img, 12, i - 1, GREEN)
    return img


def options():
    img = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            teeth = (x in (7, 8) or y in (7, 8)) and d <= 56
            if (9 <= d <= 30) or teeth and d > 30:
                put(img, x, y, DARK)
    return img


def write_bmp(path, img):
    row = SIZE * 3
    pad = (4 - row % 4) % 4
    pixels = b"".join(
        b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in img[y]) + b"\0" * pad
        for y in reversed(range(SIZE)))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in (("phone.bmp", phone), ("addparty.bmp", addparty), ("options.bmp", options)):
        write_bmp(os.path.join(here, name), draw())
