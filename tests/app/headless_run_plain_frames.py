#!/usr/bin/env python3
"""93-byte layered pictures whose one frame has no layer: what they hold is their background,
however large their frame claims to be. Through the whole player, each run held to the bounds of
a hostile file (bounded_run.py):
- pictures of 67,108,864 x 1 pixels at 32 bits in a message window's text: the first shows, and
  those the scene has no room for are told in one line each, with the page's line;
- pictures of 8192 x 8192 pixels shown as images (a saved game of images naming one file each):
  the first fills the screen with its background colour, and the rest are told likewise.
A frame's background is not made pixel by pixel besides the surface that shows it: the peak
resident size of a run beyond that of one showing a 64 x 64 picture stays within half a surface
of the surfaces that show; and the cost of more pictures grows in proportion to their count."""
import struct
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, log_lines, measure_growth, run_shown
from checklist import check, finish
from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = sys.argv[3] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FRAMES = 8
RED = 0x0000FF  # 0x00BBGGRR
NO_ROOM = "is more than the scene has room for: made empty"


def i32(value):
    return struct.pack("<i", value)


def plain_picture(width, height, background=RED):
    """Version 106, zlib planes, one 32-bit frame of width x height with no layer."""
    header = (i32(106) + i32(width) + i32(height) + i32(32) + i32(1) + bytes([1, 0, 0, 0]) + i32(background)
              + i32(0) + i32(0) + bytes([0, 70, 0, 0]))
    frame = i32(1) + b"F" + i32(-1) + i32(100) + bytes(5) + i32(0) + i32(width) + i32(height) + i32(32) + i32(0) + i32(0)
    return b"Pelk106" + i32(len(header)) + header + frame


check(len(plain_picture(1 << 26, 1)) == 93, f"the picture is 93 bytes ({len(plain_picture(1 << 26, 1))})")


def run(*arguments):
    return run_shown(arguments, SECONDS)


def screen_colours(png):
    """The distinct colours of the 640 x 480 scene (the window's strip above it cut off)."""
    width, height, rows = read_png(png)
    strip = height - 480
    return {tuple(rows[strip + y][x * 3:x * 3 + 3]) for y in range(0, 480, 7) for x in range(0, 640, 7)}


def in_text(count, width, height):
    """A message window whose text shows `count` pictures, each its own file."""
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "player.log"
        text = "".join(f"<IMG SRC=p{k}.pel>" for k in range(count))
        check(run(HOSTILE_SAVE, "make", data, "MesNew", "1", "WIDTH=300", "HEIGHT=200", "TEXTDELAY=0",
                  f'TEXT="a{text}b"').returncode == 0, "the project is written")
        for k in range(count):
            (data / f"p{k}.pel").write_bytes(plain_picture(width, height))
        done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, data)
        what = f"{count} pictures of {width} x {height} in text"
        check(done.within(SECONDS, RESIDENT), f"{what} cost within the bounds ({done.cost()})")
        check(done.returncode == 0, f"{what}: the player plays on to its last frame (exit {done.returncode})")
        check((data / "save.dat").exists(), f"{what}: the page goes on past the pictures and saves the game")
        told = [line for line in log_lines(log) if ".pel" in line]
        check(all(NO_ROOM in line and "(start.vsb line 1)" in line for line in told),
              f"{what}: every line tells a picture the scene has no room for: {told[:3]}")
        return done, told


def as_images(count, width, height):
    """`count` images of a saved game, each naming its own picture, and the screen they show."""
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "player.log"
        shot = Path(work) / "shot.png"
        names = Path(work) / "names.txt"
        names.write_text("".join(f"p{k}.pel\n" for k in range(count)))
        check(run(HOSTILE_SAVE, "make", data, "ImgNew", count, 'SOURCE="pic.pel"').returncode == 0,
              "the project is written")
        check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, "the saving run ends")
        check(run(HOSTILE_SAVE, "set-strs", data, "pic.pel", names).returncode == 0, "the names are saved")
        check(run(HOSTILE_SAVE, "reload", data).returncode == 0, "the reloading page is written")
        for k in range(count):
            (data / f"p{k}.pel").write_bytes(plain_picture(width, height))
        done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, "--png", shot, data)
        what = f"{count} images of {width} x {height}"
        check(done.within(SECONDS, RESIDENT), f"{what} cost within the bounds ({done.cost()})")
        check(done.returncode == 0, f"{what}: the loaded game plays on to its last frame (exit {done.returncode})")
        told = [line for line in log_lines(log) if ".pel" in line]
        check(all(NO_ROOM in line and "(loading saved game 1)" in line for line in told),
              f"{what}: every line tells a picture the scene has no room for: {told[:3]}")
        return done, told, screen_colours(shot) if shot.exists() else set()


SURFACE = (1 << 26) * 4

print("--- ten pictures of 2^26 x 1 pixels in text")
small, _ = in_text(1, 64, 64)
large, told = in_text(10, 1 << 26, 1)
check(1 <= len(told) <= 9, f"the pictures the scene has no room for are told, one line each ({len(told)})")
check(large.peak_resident_bytes - small.peak_resident_bytes < SURFACE * 3 // 2,
      f"the pictures hold little more than the one surface that shows ({large.cost()}, against {small.cost()})")
grown = measure_growth(lambda count: in_text(count, 1 << 26, 1)[0], 2, 8)
check(grown.linear(), f"the pictures' cost grows with their count ({grown.describe()})")

print("--- four images of 8192 x 8192 pixels")
small, _, _ = as_images(1, 64, 64)
large, told, colours = as_images(4, 8192, 8192)
check(colours == {(255, 0, 0)}, f"the first picture's background fills the screen: {sorted(colours)[:4]}")
check(1 <= len(told) <= 3, f"the pictures the scene has no room for are told, one line each ({len(told)})")
shown = 4 - len(told)
check(large.peak_resident_bytes - small.peak_resident_bytes < SURFACE * shown + SURFACE // 2,
      f"the pictures hold little more than the {shown} surfaces that show ({large.cost()}, against {small.cost()})")
finish()
