#!/usr/bin/env python3
"""Compares the ARMv7 build's demo screenshot with the native one.

compare_screenshots.py <armv7.png> [<native.png>]

Checks the ARM screenshot's size (1280 x 720) and its clear colour at (2, 2) (51, 102, 204); with the
native screenshot, prints how many pixels differ and where, and fails when a pixel outside the
moving cube's part of the frame differs, but for at most SHADOW_EDGE_FLIPS pixels on the edge of the
ground's shadow that one build draws lit and the other shadowed (below). Reads 8-bit RGB/RGBA PNGs
(what the player writes) with zlib alone, so it needs nothing beyond python3.
"""
import struct
import sys
import zlib

# The rows and columns where the demo's moving cube can be at the screenshot's frame (its path runs
# through the upper middle of the view); everything else in the frame is static.
MOVING = (0, 0, 0, 0)  # x0, y0, x1, y1 (exclusive); empty: the cube has left the view by then

# The ground lit and in the sphere's shadow (the ambient colour). Both builds hand Mesa the same
# GL input bit for bit (every uniform, buffer, the camera's depth texture and the shadow map), yet
# softpipe's own shadow compare, built for armhf and for amd64, can decide a pixel exactly on the
# shadow's edge differently. Such a pixel differs only between these two colours and has both of
# them beside it in both screenshots; a few of them pass, listed, and anything else fails.
GROUND_LIT = (255, 255, 247)
GROUND_SHADOWED = (40, 40, 40)
SHADOW_EDGE_FLIPS = 4


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError(f"{path}: not 8-bit RGB or RGBA")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def pixel(image, x, y):
    _, _, channels, rows = image
    return tuple(rows[y][x * channels:x * channels + 3])


def shadow_edge_flip(arm, native, x, y):
    """Whether (x, y) is a ground pixel on the shadow's edge that the builds decided differently."""
    pair = {pixel(arm, x, y), pixel(native, x, y)}
    if pair != {GROUND_LIT, GROUND_SHADOWED}:
        return False
    width, height = arm[0], arm[1]
    for image in (arm, native):
        around = {pixel(image, x + dx, y + dy) for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))
                  if 0 <= x + dx < width and 0 <= y + dy < height}
        if not pair <= around:
            return False
    return True


def main():
    arm = read_png(sys.argv[1])
    ok = True
    print(f"screenshot: {arm[0]} x {arm[1]}, pixel (2, 2) = {pixel(arm, 2, 2)}")
    if (arm[0], arm[1]) != (1280, 720) or pixel(arm, 2, 2) != (51, 102, 204):
        print("screenshot: expected 1280 x 720 with (51, 102, 204) at (2, 2)")
        ok = False
    if len(sys.argv) > 2:
        native = read_png(sys.argv[2])
        if (native[0], native[1]) != (arm[0], arm[1]):
            print(f"screenshot: the native one is {native[0]} x {native[1]}")
            return 1
        differ, static_differ, box, flips = 0, 0, None, []
        for y in range(arm[1]):
            if arm[3][y] == native[3][y] and arm[2] == native[2]:
                continue
            for x in range(arm[0]):
                if pixel(arm, x, y) != pixel(native, x, y):
                    differ += 1
                    box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
                    if not (MOVING[0] <= x < MOVING[2] and MOVING[1] <= y < MOVING[3]):
                        if shadow_edge_flip(arm, native, x, y):
                            flips.append((x, y, pixel(arm, x, y), pixel(native, x, y)))
                        else:
                            static_differ += 1
        print(f"screenshot: {differ} pixels differ from the native one"
              + (f" (within x {box[0]}-{box[2]}, y {box[1]}-{box[3]})" if box else "")
              + f", {static_differ} of them in the static part beside {len(flips)} shadow-edge pixels")
        for x, y, a, n in flips:
            print(f"screenshot: shadow edge at ({x}, {y}): {a} here, {n} natively")
        if len(flips) > SHADOW_EDGE_FLIPS:
            print(f"screenshot: more than {SHADOW_EDGE_FLIPS} shadow-edge pixels differ: the shadow itself moved")
        ok = ok and static_differ == 0 and len(flips) <= SHADOW_EDGE_FLIPS
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
