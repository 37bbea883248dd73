#!/usr/bin/env python3
"""An emitter whose warm-up makes its particles by the tens of thousands in one tick, of a picture
of one 100 ms frame, so that they all end together a few ticks later: freeing them costs in
proportion to their number (bounded_run.measure_growth, a quarter of them against all), within the
bounds of a hostile page, and the story goes on to its last frame."""
import struct
import sys
import tempfile
import zlib
from pathlib import Path

from bounded_run import limits, measure_growth, run_bounded, sized
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FRAMES = 8
# A particle is made every 2 ms of the warm-up.
INTERVAL_MS = 2
PARTICLES = sized(100_000, SANITIZED)


def i32(value):
    return struct.pack("<i", value)


def tiny_picture():
    """Version 106: one frame of 100 ms, one visible 4 x 4 layer of 24 bits, zlib rows."""
    width = height = 4
    plane = zlib.compress(bytes(width * height * 3))
    header = (i32(106) + i32(width) + i32(height) + i32(24) + i32(1) + bytes([1, 0, 0, 0]) + i32(0)
              + i32(0) + i32(0) + bytes([0, 70, 0, 0]))
    layer = bytes(8) + b"\x01" + i32(-1) + i32(255) + b"\x00" + i32(1) + b"L" + i32(len(plane)) + plane + i32(0)
    frame = (i32(1) + b"F" + i32(-1) + i32(100) + bytes(5) + i32(1) + i32(width) + i32(height) + i32(24)
             + layer + i32(0) + i32(0))
    return b"Pelk106" + i32(len(header)) + header + frame


def emit(particles):
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        made = run_bounded([HOSTILE_SAVE, "make", data, "ParticleNew", "1", 'SOURCE="dot.pel"', "WIDTH=640",
                            "HEIGHT=480", f"DELAY={INTERVAL_MS}", f"INDEX={particles * INTERVAL_MS}",
                            "PARTMOTION=1", "PARAM1=0", "PARAM2=0", "PARAM3=0", "APPEARX=0", "APPEARY=0"], 60)
        check(made.returncode == 0, "the project is written")
        (data / "dot.pel").write_bytes(tiny_picture())
        done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, data], SECONDS)
        print((done.stdout + done.stderr)[-1500:])
        check(done.within(SECONDS, RESIDENT), f"{particles} particles: within the bounds ({done.cost()})")
        check(done.returncode == 0, f"{particles} particles: the player plays on to its last frame "
              f"(exit {done.returncode})")
        check((data / "save.dat").exists(), f"{particles} particles: the page goes on and saves the game")
        return done


grown = measure_growth(emit, PARTICLES // 4, PARTICLES)
check(grown.linear(), f"particles ending together cost in proportion to their number ({grown.describe()})")
finish()
