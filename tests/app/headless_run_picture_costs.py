#!/usr/bin/env python3
"""What a layered picture costs through the whole player, whatever its JPEG coding and however a
saved game spells its name. Each run is held to the bounds of a hostile file (bounded_run.py).
- JPEG codings in a picture's plane (the layered picture written here with struct): the files of
  cjpeg and ImageMagick (baseline, progressive, arithmetic-coded) show; an arithmetic-coded black
  picture of 8192 x 8192 in 338 bytes, 1024 x 1024 refined by 300 scans in 3.7 KB and
  5600 x 5600 refined by 1,211 scans in 62 KB (the layered-image fuzz target's seed) are refused
  in one line naming the file and the page's line, and the page goes on to save the game.
- A saved scene of images naming the game's own picture (640 x 480 of noise, so each decode
  costs and each copy shows in memory) in as many spellings as images ("./pic.pel",
  ".\\\\PIC.PEL", ".//./pic.pel", ...): the picture is decoded once, so 3,000 images cost about
  what 300 do (a decode for each spelling would hold 1.2 MB an image), the images show it, and
  the saved game keeps every spelling byte for byte."""
import os
import struct
import sys
import tempfile
import zlib
from pathlib import Path

from bounded_run import limits, log_lines, run_shown
from checklist import check, finish
from png_rows import read_png
from save_archive import read_members

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
CODINGS = Path(sys.argv[3])  # tests/graphics/data/jpeg
PEL_SEEDS = Path(sys.argv[4])  # the layered-image fuzz target's seeds: five bytes, then the file
SANITIZED = sys.argv[5] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FRAMES = 8


def i32(value):
    return struct.pack("<i", value)


def picture(width, height, plane, compression):
    """Version 106: one frame of one visible 24-bit layer of width x height, no tiles, its pixel
    plane stored as given (compression 0: zlib of the rows; 2: a JPEG file)."""
    header = (i32(106) + i32(width) + i32(height) + i32(24) + i32(1) + bytes([1, 0, compression, 0]) + i32(0)
              + i32(0) + i32(0) + bytes([0, 70, 0, 0]))
    layer = bytes(8) + b"\x01" + i32(-1) + i32(255) + b"\x00" + i32(1) + b"L" + i32(len(plane)) + plane + i32(0)
    frame = (i32(1) + b"F" + i32(-1) + i32(100) + bytes(5) + i32(1) + i32(width) + i32(height) + i32(24)
             + layer + i32(0) + i32(0))
    return b"Pelk106" + i32(len(header)) + header + frame


def run(*arguments):
    return run_shown(arguments, SECONDS)


def colours(png, width, height):
    """The distinct colours of the scene's top-left width x height pixels (the window's strip cut off)."""
    shot_width, shot_height, rows = read_png(png)
    strip = shot_height - 480
    return {tuple(rows[strip + y][x * 3:x * 3 + 3]) for y in range(0, height, 3) for x in range(0, width, 3)}


# (file, width, height, shown)
CODED = [
    ("plasma-baseline.jpg", 160, 120, True),
    ("plasma-progressive.jpg", 160, 120, True),
    ("plasma-magick-progressive.jpg", 160, 120, True),
    ("plasma-arithmetic.jpg", 160, 120, True),
    ("plasma-arithmetic-progressive.jpg", 160, 120, True),
    ("arithmetic-black-8192-colour.jpg", 8192, 8192, False),
    ("refinements-1024-300-scans.jpg", 1024, 1024, False),
    ("v106-jpeg-refinement-scans-5600.bin", 5600, 5600, False),
]
for name, width, height, shown in CODED:
    print(f"--- {name}")
    if name.endswith(".bin"):
        pel = (PEL_SEEDS / name).read_bytes()[5:]
    else:
        pel = picture(width, height, (CODINGS / name).read_bytes(), 2)
    check(len(pel) <= 64 * 1024, f"the picture is at most 64 KB ({len(pel)})")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "run.log"
        shot = Path(work) / "shot.png"
        check(run(HOSTILE_SAVE, "make", data, "ImgNew", "1", 'SOURCE="pic.pel"').returncode == 0,
              "the project is written")
        (data / "pic.pel").write_bytes(pel)
        done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, "--png", shot, data)
        check(done.within(SECONDS, RESIDENT), f"the picture costs within the bounds ({done.cost()})")
        check(done.returncode == 0, f"the player plays on to its last frame (exit {done.returncode})")
        check((data / "save.dat").exists(), "the page goes on past the picture and saves the game")
        told = [line for line in log_lines(log) if "pic.pel" in line]
        if shown:
            check(told == [], f"nothing is told of the picture: {told}")
            check(shot.exists() and len(colours(shot, width, height)) > 50, "the picture shows")
        else:
            check(len(told) == 1 and "pic.pel does not decode" in told[0] and "(start.vsb line 1)" in told[0],
                  f"one line names the picture and the page: {told}")


def spellings(count, name="pic.pel"):
    """`count` spellings of the name, all opening the same file: "./", ".\\" and ".//" before it in
    every order (a bijective count in base 3), in lower and upper case; %5C is the backslash."""
    tokens = ["./", ".%5C", ".//"]
    spelled = []
    for k in range(count):
        prefix, rest = "", k // 2
        while rest > 0:
            rest -= 1
            prefix = tokens[rest % 3] + prefix
            rest //= 3
        spelled.append(prefix + (name.upper() if k % 2 else name))
    return spelled


NOISE = picture(640, 480, zlib.compress(os.urandom(640 * 480 * 3), 1), 0)
loaded = {}
for count in (300, 3000):
    print(f"--- {count} images, {count} spellings of pic.pel")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "run.log"
        shot = Path(work) / "shot.png"
        names = Path(work) / "names.txt"
        names.write_text("\n".join(spellings(count)) + "\n")
        check(run(HOSTILE_SAVE, "make", data, "ImgNew", count, 'SOURCE="pic.pel"').returncode == 0,
              "the project is written")
        check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, "the saving run ends")
        check(run(HOSTILE_SAVE, "set-strs", data, "pic.pel", names).returncode == 0, "the spellings are saved")
        check(run(HOSTILE_SAVE, "reload", data).returncode == 0, "the reloading page is written")
        save = (data / "save.dat").read_bytes()
        check(len(save) <= 64 * 1024, f"the save.dat is at most 64 KB ({len(save)})")
        saved_game = [member for member in read_members(save) if member[0] == "GAMESAVEDATA1"]
        (data / "pic.pel").write_bytes(NOISE)
        done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, "--png", shot, data)
        loaded[count] = done
        check(done.within(SECONDS, RESIDENT), f"the saved game loads within the bounds ({done.cost()})")
        check(done.returncode == 0, f"the loaded game plays on to its last frame (exit {done.returncode})")
        check(shot.exists() and len(colours(shot, 640, 480)) > 1000, "the images show the picture")
        told = [line for line in log_lines(log) if "pic.pel" in line.lower()]
        check(told == [], f"nothing is told of the picture: {told[:3]}")
        after = [member for member in read_members((data / "save.dat").read_bytes()) if member[0] == "GAMESAVEDATA1"]
        check(len(saved_game) == 1 and after == saved_game, "the saved game keeps its spellings byte for byte")
small, large = loaded[300], loaded[3000]
# A decode for each spelling holds another 1.2 MB an image: 2,700 more images, 3 GB more.
check(large.peak_resident_bytes - small.peak_resident_bytes < 256 << 20,
      f"3,000 spellings cost about what 300 do: {large.cost()} against {small.cost()}")

finish()
