#!/usr/bin/env python3
"""A movie whose pictures pass the bound of one component (2^26 pixels) through the whole player:
the movie project of headless_run_movie.py with movie.avi replaced by one HEVC frame of
16000 x 16000 pixels in 59 KB (the seed of the movie container fuzz target). The movie is refused
as a damaged one before a frame buffer is made for it, in one line naming it and the page's line;
the run stays within the bounds of a hostile file and plays on to its last frame, and the other
movie of the page (silent.avi, at zoom 128 in its 33 x 25 rectangle) still plays.
Also the container that claims a duration of 24,000 years (an ASF of 298 bytes): it plays or is
refused within the bounds, and the run ends."""
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish
from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
MAKE_MOVIE_DEMO = sys.argv[2]
FIXTURES = Path(sys.argv[3])
CORPUS = Path(sys.argv[4])  # the movie container fuzz target's seeds: one byte, then the file
SANITIZED = sys.argv[5] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
FRAMES = 40
MAGENTA = (255, 0, 255)
SMALL = (100, 20, 133, 45)  # silent.avi at zoom 128


def seed(name):
    return (CORPUS / name).read_bytes()[1:]


# (what, the movie, what its refusal names; None: it may play)
MOVIES = [
    ("one HEVC frame of 16000 x 16000 pixels", seed("movie-hevc-16000-pixels-wide.bin"), "16000 x 16000 pixels"),
    ("an ASF claiming 24,000 years", seed("movie-long-duration.bin"), None),
]
for what, movie, refusal in MOVIES:
    print(f"--- {what}")
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "run.log"
        shot = Path(work) / "last.png"
        check(run_bounded([MAKE_MOVIE_DEMO, data], SECONDS).returncode == 0, "the project is written")
        (data / "movie.avi").write_bytes(movie)
        shutil.copy(FIXTURES / "silent.avi", data / "silent.avi")
        done = run_bounded([HEADLESS_RUN, "--frames", FRAMES, "--log", log, "--png", shot, data], SECONDS)
        print((done.stdout + done.stderr)[-1500:])
        check(done.within(SECONDS, RESIDENT), f"the run stays within the bounds ({done.cost()})")
        check(done.returncode == 0, f"the player plays on to its last frame (exit {done.returncode})")
        lines = log.read_text(encoding="utf-8", errors="replace").splitlines() if log.exists() else []
        told = [line for line in lines if "movie.avi" in line]
        if refusal is not None:
            check(len(told) == 1 and refusal in told[0] and "start.vsb line" in told[0],
                  f"one line refuses the movie, naming it, its size and the page's line: {told}")
        else:
            check(len(told) <= 1, f"at most one line tells of the movie: {told}")
        if shot.exists():
            width, height, rows = read_png(shot)
            strip = height - 120
            left, top, right, bottom = SMALL
            pixel = tuple(rows[strip + top + 12][(left + 16) * 3:(left + 16) * 3 + 3])
            check(pixel != MAGENTA, f"the page's other movie still plays in its rectangle: {pixel}")
        else:
            check(False, "the last frame is shot")

finish()
