#!/usr/bin/env python3
"""Pictures whose headers claim more than their bytes hold, and saved file names holding a NUL
byte, through the whole player. Each run is held to 1 GiB of peak resident size and a generous
processor time (the sanitizer builds get their own allowance), tells one line naming the file,
and the story goes on: the page saves the game after the picture, or the loaded game plays to its
last frame.
- a 139-byte layered picture: one 1 x 1 plane whose tiles are 715,827,879 pixels wide, its zlib
  plane a single tile table entry, shown by a page as a picture and inside a message's text;
- a picture of 1,000 such layers (about 50 KB), its cost growing in
  proportion to its layers (bounded_run.measure_growth, against a picture of a quarter of them);
- a saved picture component naming "pic.pel<NUL>.pel" (each volume name, "pic.pel<NUL>.001", ...,
  would end as "pic.pel" on the host) and one naming the film "film.vmn<NUL>.vmn": told as a
  saved name no file has is told, the NUL byte shown as "\\0"."""
import struct
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, log_lines, measure_growth, run_shown
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
FILM = Path(sys.argv[3])  # a small film of the project's own tests
SANITIZED = sys.argv[4] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FRAMES = 8
TILE_WIDTH = 715827879


def i32(value):
    return struct.pack("<i", value)


def wide_tile_layer():
    """One visible 1 x 1 layer whose zlib pixel plane is the tile table entry (-1, 0) alone."""
    plane = bytes.fromhex("789cfbffffff7f0620000019ee03fd")  # zlib of FF FF FF FF 00 00 00 00
    return (bytes(8) + b"\x01" + i32(-1) + i32(255) + b"\x00" + i32(1) + b"L"
            + i32(len(plane)) + plane + i32(0))


def wide_tile_picture(layers):
    """Version 106, 1 x 1 pixel at 24 bits, zlib planes, tiles TILE_WIDTH x 1."""
    header = (i32(106) + i32(1) + i32(1) + i32(24) + i32(1) + bytes([1, 0, 0, 0]) + i32(0)
              + i32(TILE_WIDTH) + i32(1) + bytes([0, 70, 0, 0]))
    frame = (i32(1) + b"F" + i32(-1) + i32(100) + bytes(5) + i32(layers) + i32(1) + i32(1) + i32(24)
             + wide_tile_layer() * layers + i32(0) + i32(0))
    return b"Pelk106" + i32(len(header)) + header + frame


def run(*arguments):
    return run_shown(arguments, SECONDS)


LAYER_COUNT = 1000
PICTURE = wide_tile_picture(1)
LAYERS = wide_tile_picture(LAYER_COUNT)
check(len(PICTURE) == 139, f"the picture is 139 bytes ({len(PICTURE)})")
check(len(LAYERS) <= 64 * 1024, f"the picture of {LAYER_COUNT} layers is at most 64 KB ({len(LAYERS)})")

DOES_NOT_DECODE = "file tile.pel does not decode: layered image: plane shorter than its tiles (start.vsb line 1)"
# (what, the picture, what the page makes)
SHOWN = [
    ("the 139-byte picture", PICTURE, ["ImgNew", "1", 'SOURCE="tile.pel"']),
    ("the 139-byte picture inside text", PICTURE,
     ["MesNew", "1", "WIDTH=300", "HEIGHT=200", "TEXTDELAY=0", 'TEXT="a<IMG SRC=tile.pel>b"']),
]


def show(work, what, picture, made):
    """A page showing the picture: the run, which must refuse it with one line."""
    data = Path(work) / "data"
    log = Path(work) / "player.log"
    check(run(HOSTILE_SAVE, "make", data, *made).returncode == 0, "the project is written")
    (data / "tile.pel").write_bytes(picture)
    shown = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, data)
    check(shown.within(SECONDS, RESIDENT), f"{what} is refused within the bounds ({shown.cost()})")
    check(shown.returncode == 0, f"the player plays on to its last frame (exit {shown.returncode})")
    check((data / "save.dat").exists(), "the page goes on past the picture and saves the game")
    told = [line for line in log_lines(log) if "tile.pel" in line]
    check(told == [DOES_NOT_DECODE], f"one line names the picture and the page: {told}")
    return shown


for what, picture, made in SHOWN:
    print(f"--- {what}")
    with tempfile.TemporaryDirectory() as work:
        show(work, what, picture, made)

print(f"--- a picture of {LAYER_COUNT} such layers")


def show_layers(count):
    with tempfile.TemporaryDirectory() as work:
        return show(work, f"a picture of {count} such layers", wide_tile_picture(count),
                    ["ImgNew", "1", 'SOURCE="tile.pel"'])


grown = measure_growth(show_layers, LAYER_COUNT // 4, LAYER_COUNT)
check(grown.linear(), f"the picture's cost grows with its layers ({grown.describe()})")

# (what, what the page makes, the file the page shows, a name no file has, the saved name and
# that name as lines tell it)
NAMED = [
    ("a saved picture name holding a NUL byte", 'SOURCE="pic.pel"', "pic.pel", "gone.pel", "pic.pel%00.pel",
     "pic.pel\\0.pel"),
    ("a saved film name holding a NUL byte", 'SOURCE="film.vmn"', "film.vmn", "gone.vmn", "film.vmn%00.vmn",
     "film.vmn\\0.vmn"),
]
for what, source, name, missing, saved, shown in NAMED:
    print(f"--- {what}")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        check(run(HOSTILE_SAVE, "make", data, "ImgNew", "1", source).returncode == 0, "the project is written")
        (data / "film.vmn").write_bytes(FILM.read_bytes())
        check(run(HEADLESS_RUN, "--frames", FRAMES, data).returncode == 0, "the saving run ends")
        check(run(HOSTILE_SAVE, "reload", data).returncode == 0, "the reloading page is written")
        # What a load tells of a saved name no file has: the name with a NUL byte is told the same.
        told = {}
        for stored_before, stored in ((name, missing), (missing, saved)):
            check(run(HOSTILE_SAVE, "set-str", data, stored_before, stored).returncode == 0,
                  f"the saved name becomes {stored}")
            log = Path(work) / f"{len(told)}.log"
            loaded = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, data)
            check(loaded.within(SECONDS, RESIDENT), f"the saved game loads within the bounds ({loaded.cost()})")
            check(loaded.returncode == 0, f"the loaded game plays on to its last frame (exit {loaded.returncode})")
            told[stored] = [line for line in log_lines(log) if "(loading saved game 1)" in line]
        expected = [line.replace(missing, shown) for line in told[missing]]
        check(len(expected) > 0 and told[saved] == expected,
              f"the load tells the lines of a missing file, naming it: {told[saved]}, as {told[missing]}")

finish()
