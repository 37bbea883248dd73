#!/usr/bin/env python3
"""A cinema's film of many mask wipes, every one naming the same mask picture, through the whole
player: the mask is decoded once, however often it wipes. The film (written here with struct) holds
WIPES fading wipe tracks one after another, each two frames long; the mask is a grey picture of
4096 x 5200 pixels in a few kilobytes (its tiles copies of one), or one of 64 x 64. A decode of the large mask at every wipe makes the large
mask's extra cost over the small one grow with the wipes; decoded once, the film of many wipes
costs no more beyond the small mask than the film of one wipe does (bounded_run.py holds each run
to the bounds of a hostile file)."""
import struct
import sys
import tempfile
import zlib
from pathlib import Path

from bounded_run import limits, run_bounded, sized
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = sys.argv[3] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
WIPES = sized(120, SANITIZED)
WIPE_FRAMES = 2
MASK_FADE = 19
# Two runs' processor times differ by this much with nothing between them but a busy machine: at
# least these seconds, or this share of a run.
NOISE_SECONDS = 1.0
NOISE_SHARE = 0.5


def i32(value):
    return struct.pack("<i", value)


def grey_mask(width, height, tile=64):
    """Version 106, one frame of one visible 8-bit layer of grey levels (a palette of 256 greys) in
    tiles of tile x tile pixels: the first a ramp of grey down its columns, every other one a copy
    of it; the plane is zlib of the tile table and the first tile's rows."""
    header = (i32(106) + i32(width) + i32(height) + i32(8) + i32(1) + bytes([1, 0, 0, 0]) + i32(0)
              + i32(tile) + i32(tile) + bytes([0, 70, 0, 0]))
    palette = b"".join(bytes([g, g, g, 0]) for g in range(256))
    tiles = ((width + tile - 1) // tile) * ((height + tile - 1) // tile)
    table = i32(-1) + i32(0) + (i32(-2) + i32(0)) * (tiles - 1)
    rows = bytes((x * 256 // tile) & 0xFF for x in range(tile)) * tile
    plane = zlib.compress(table + rows, 9)
    layer = bytes(8) + b"\x01" + i32(-1) + i32(255) + b"\x00" + i32(1) + b"L" + i32(len(plane)) + plane + i32(0)
    frame = (i32(1) + b"F" + i32(-1) + i32(100) + bytes(5) + i32(1) + i32(width) + i32(height) + i32(8)
             + palette + layer + i32(0) + i32(0))
    return b"Pelk106" + i32(len(header)) + header + frame


def wipe_film(wipes):
    """Version 108, 640 x 480: `wipes` transition tracks in a row, each a mask fade over mask.pel."""
    mask = b"mask.pel"
    tracks = b""
    for k in range(wipes):
        common = b"\x03" + i32(-1) + i32(WIPE_FRAMES) + i32(0) + i32(k * WIPE_FRAMES) + i32(0) + i32(0) + bytes(3)
        own = bytes([MASK_FADE]) + i32(len(mask)) + mask + i32(0) + i32(0) + b"\x00"
        tracks += common + own
    return b"VornCinema108" + i32(640) + i32(480) + i32(-1) + b"\x00" + i32(0) + i32(0) + i32(0) + i32(wipes) + tracks


MASKS = {"large": grey_mask(4096, 5200), "small": grey_mask(64, 64)}
check(len(MASKS["large"]) <= 64 * 1024, f"the large mask is at most 64 KB ({len(MASKS['large'])})")
check(len(wipe_film(WIPES)) <= 64 * 1024, f"the film is at most 64 KB ({len(wipe_film(WIPES))})")


def play(wipes, mask):
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "player.log"
        made = run_bounded([HOSTILE_SAVE, "make", data, "Cinema", "1", 'SOURCE="film.vmn"', "WIDTH=640",
                            "HEIGHT=480"], SECONDS)
        check(made.returncode == 0, "the project is written")
        (data / "film.vmn").write_bytes(wipe_film(wipes))
        (data / "mask.pel").write_bytes(MASKS[mask])
        done = run_bounded([HEADLESS_RUN, "--frames", wipes * WIPE_FRAMES + 8, "--log", log, data], SECONDS)
        what = f"{wipes} wipes over the {mask} mask"
        print(f"--- {what}: {done.cost()}")
        print((done.stdout + done.stderr)[-800:])
        check(done.within(SECONDS, RESIDENT), f"{what} play within the bounds ({done.cost()})")
        check(done.returncode == 0, f"{what}: the player plays on to its last frame (exit {done.returncode})")
        told = [line for line in (log.read_text(errors="replace").splitlines() if log.exists() else [])
                if "mask.pel" in line]
        check(told == [], f"{what}: nothing is told of the mask: {told[:3]}")
        return done


def extra(wipes):
    """What the large mask costs beyond the small one over a film of `wipes` wipes, and the small
    one's run."""
    small = play(wipes, "small")
    return play(wipes, "large").cpu_seconds - small.cpu_seconds, small.cpu_seconds


def measure():
    once, _ = extra(1)
    many, base = extra(WIPES)
    # A decode at every wipe costs WIPES times what one costs; noise is a share of a run.
    return once, many, 3 * max(once, 0.0) + max(NOISE_SECONDS, NOISE_SHARE * base)


once, many, allowed = measure()
if many > allowed:
    # A busy neighbour can stretch one run: a mask decoded at every wipe costs this every time.
    once, many, allowed = measure()
check(many <= allowed, f"the large mask costs {many:.2f} s more over {WIPES} wipes, at most {allowed:.2f} s "
      f"(it costs {once:.2f} s more over one)")
finish()
