#!/usr/bin/env python3
"""A page that fills what the player may hold through requests that are each allowed: status and game
integer arrays as large as their save.dat entries take, a call whose arguments hold 61 MiB, then
images of as many pictures of 1024 x 1024 pixels (a 3 KB layered picture under 128 names) as the
scene has room for. What the gate counts would reach its cap of 1 GiB; the process holds its code,
libraries and malloc's own pages besides, so the cap leaves room for them: the last pictures are
refused, each in one line naming the file and the page's line, the story goes on to save the game,
and the run stays within 1 GiB of peak resident size (bounded_run). With the cap at 1 GiB the run
held 1027 MiB."""
import re
import struct
import sys
import tempfile
import zlib
from pathlib import Path

from bounded_run import limits, log_lines, run_shown
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SECONDS, RESIDENT = limits(False)
FRAMES = 8
PICTURES = 128
ARRAYS = ["status int a1", "status int a2", "status int a3", "status int a4",
          "var int b1", "var int b2", "var int b3", "var int b4"]
INTEGERS = 15_000_000
REFUSED = re.compile(r"^file p(\d+)\.pel does not decode: more memory than the player gives one request "
                     r"\(pics\.vsb line (\d+)\)$")


def i32(value):
    return struct.pack("<i", value)


def picture(width, height):
    """Version 106: one frame of one visible 24-bit layer covering it, its plane zlib of one grey."""
    plane = zlib.compress(bytes([0x40, 0x80, 0xC0]) * width * height, 9)
    header = (i32(106) + i32(width) + i32(height) + i32(24) + i32(1) + bytes([1, 0, 0, 0]) + i32(0) + i32(0)
              + i32(0) + bytes([0, 70, 0, 0]))
    layer = bytes(8) + b"\x01" + i32(-1) + i32(255) + b"\x00" + i32(1) + b"L" + i32(len(plane)) + plane + i32(0)
    frame = (i32(1) + b"F" + i32(-1) + i32(100) + bytes(5) + i32(1) + i32(width) + i32(height) + i32(24)
             + layer + i32(0) + i32(0))
    return b"Pelk106" + i32(len(header)) + header + frame


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    names = [line.split()[2] for line in ARRAYS]
    arguments = " ".join(f'StringOfChar("{c}",16000000)' for c in "wxyz")
    page = [*ARRAYS,
            *[f"calc SetArray({name}, {INTEGERS})" for name in names],
            f"call pics.vsb 0 {arguments}",
            # Only the pictures are wanted: the status and the saved game stay small.
            *[f"calc SetArray({name}, 1)" for name in names],
            "page pics.vsb",
            *[f'new ImgNew SOURCE="p{n}.pel"' for n in range(1, PICTURES + 1)],
            "frame"]
    script = work / "page.txt"
    script.write_text("\n".join(page) + "\n", encoding="utf-8")
    data = work / "data"
    check(run_shown([HOSTILE_SAVE, "script", data, script], 60).returncode == 0, "the project is written")
    pel = picture(1024, 1024)
    check(len(pel) <= 64 * 1024, f"the picture is a small file ({len(pel)} bytes)")
    for n in range(1, PICTURES + 1):
        (data / f"p{n}.pel").write_bytes(pel)
    log = work / "player.log"
    done = run_shown([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS)
    check(done.within(SECONDS, RESIDENT), f"the run stays within the bounds ({done.cost()})")
    check(done.returncode == 0 and "bad_alloc" not in done.stderr, f"the player plays to its end ({done.returncode})")
    check((data / "save.dat").exists(), "the page goes on past the refusals and the game is saved")
    lines = log_lines(log)
    refused = [REFUSED.match(line) for line in lines]
    check(lines and all(refused), f"every line refuses a picture: {lines[:4]}")
    if lines and all(refused):
        numbers = [int(m.group(1)) for m in refused]
        check(all(int(m.group(2)) == int(m.group(1)) for m in refused), "each line names its own page line")
        check(numbers == list(range(numbers[0], PICTURES + 1)) and numbers[0] > 1,
              f"the first pictures show, the last {len(numbers)} are refused")

finish()
