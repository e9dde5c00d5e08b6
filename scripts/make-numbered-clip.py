#!/usr/bin/env python3
"""Writes tests/element_window/forms/fixtures/numbered.avi: a motion-JPEG video of ten
frames at five frames a second (two seconds), 160 by 120. Frame k shows "F<k>" in large
white letters on a colour of its own, so that a test (by the colour in its corner) and a
screenshot (by the number) can tell which frame is on the screen. Needs ImageMagick's
convert. Run from the repository's top folder."""
import os
import struct
import subprocess
import tempfile

WIDTH, HEIGHT, FPS, FRAMES = 160, 120, 5, 10
OUT = "tests/element_window/forms/fixtures/numbered.avi"

# One colour per frame, far apart from each other (the tests read them back).
COLOURS = [(200, 30, 30), (30, 160, 30), (30, 30, 200), (200, 200, 30), (200, 30, 200),
           (30, 200, 200), (120, 60, 0), (0, 90, 120), (110, 110, 110), (240, 140, 20)]


def frame_jpeg(k, folder):
    path = os.path.join(folder, f"f{k}.jpg")
    r, g, b = COLOURS[k]
    subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", f"xc:rgb({r},{g},{b})", "-gravity", "center",
                    "-fill", "white", "-stroke", "black", "-strokewidth", "2", "-pointsize", "72",
                    "-annotate", "+0+0", f"F{k}", "-quality", "90", "-sampling-factor", "2x2", path],
                   check=True)
    with open(path, "rb") as f:
        return f.read()


def chunk(fourcc, data):
    return fourcc + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff_list(kind, fourcc, data):
    return kind + struct.pack("<I", len(data) + 4) + fourcc + data


def main():
    with tempfile.TemporaryDirectory() as folder:
        jpegs = [frame_jpeg(k, folder) for k in range(FRAMES)]
    biggest = max(len(j) for j in jpegs)
    avih = struct.pack("<14I", 1000000 // FPS, biggest * FPS, 0, 0x10, FRAMES, 0, 1, biggest,
                       WIDTH, HEIGHT, 0, 0, 0, 0)
    strh = b"vidsMJPG" + struct.pack("<IHHIIIIIIII4h", 0, 0, 0, 0, 1, FPS, 0, FRAMES, biggest,
                                     0xFFFFFFFF, 0, 0, 0, WIDTH, HEIGHT)
    strf = struct.pack("<IiiHH4sIiiII", 40, WIDTH, HEIGHT, 1, 24, b"MJPG", WIDTH * HEIGHT * 3, 0, 0, 0, 0)
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) +
                     riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_data = b""
    index = b""
    for jpeg in jpegs:
        # Offsets in the index count from the "movi" word.
        index += b"00dc" + struct.pack("<III", 0x10, 4 + len(movi_data), len(jpeg))
        movi_data += chunk(b"00dc", jpeg)
    body = hdrl + riff_list(b"LIST", b"movi", movi_data) + chunk(b"idx1", index)
    with open(OUT, "wb") as f:
        f.write(riff_list(b"RIFF", b"AVI ", body))


if __name__ == "__main__":
    main()
