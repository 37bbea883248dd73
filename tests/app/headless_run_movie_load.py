#!/usr/bin/env python3
"""A saved game holding one Movie component on a movie of 8192 x 8192 pixels (the 20.9 KB H.264
movie of headless_run_movie_reservation.py), saved and loaded again, through the whole player on
one core. Each open of the movie holds its decoder's pictures and one shown picture of 32 bits
(256 MiB); the component paints that picture where it lies, so no third whole copy of it is made
(a copy into the component's own surface took the run past 820 MiB). The run stays within the
bounds of a hostile file, and the page goes on past the load to its last frame."""
import os
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
MOVIE = Path(sys.argv[3])
SANITIZED = sys.argv[4] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FRAMES = 12
LOADS = 1
# The movie's pictures at 32 bits.
PICTURE_BYTES = 8192 * 8192 * 4
# The decoder's two pictures (planes and tables) and the shown picture, with the player: below
# three whole pictures at 32 bits.
HELD_ALLOWED = 11 * PICTURE_BYTES // 4

# One core, as the slowest machine the player is held to.
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})

with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "data"
    log = Path(work) / "player.log"
    check(run_bounded([HOSTILE_SAVE, "reload-loop", data, LOADS, "Movie", 'SOURCE="m.mp4"', "VOLUME=1000"],
                      SECONDS).returncode == 0, "the project is written")
    shutil.copy(MOVIE, data / "m.mp4")
    done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, data], SECONDS)
    print((done.stdout + done.stderr)[-1500:])
    check(done.within(SECONDS, RESIDENT), f"the run stays within the bounds ({done.cost()})")
    check(done.returncode == 0, f"the player plays on to its last frame (exit {done.returncode})")
    lines = log.read_text(encoding="utf-8", errors="replace").splitlines() if log.exists() else []
    check(not any("m.mp4" in line for line in lines), f"no line refuses the movie, before the load or after it: {lines[-5:]}")
    if not SANITIZED:
        check(done.peak_resident_bytes < HELD_ALLOWED,
              f"no whole copy of the movie's picture beyond the shown one: {done.cost()}, "
              f"{HELD_ALLOWED >> 20} MiB allowed")

finish()
