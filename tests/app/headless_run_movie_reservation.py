#!/usr/bin/env python3
"""Four Movie components on one movie of 8192 x 8192 pixels (20.9 KB of H.264, within a
component's bound of 2^26 pixels) through the whole player, on one core: what the movies' decoders
take is reserved from what the process may hold before they decode, so the first movies play
while they fit and the rest are refused, each in one line naming the movie and the page's line.
The run stays within 1 GiB of peak resident size and the processor time of a hostile file, never
ends with std::bad_alloc, and the page goes on past the movies and saves the game. The movies are
overlays (the default), whose components copy each picture into a surface of their own as well."""
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_shown
from checklist import check, finish

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
MOVIE = Path(sys.argv[3])
SANITIZED = sys.argv[4] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
MOVIES = 4
FRAMES = 12

# One core, as the slowest machine the player is held to.
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def run(*arguments):
    return run_shown(arguments, SECONDS)


REFUSED = re.compile(r"media library: the movie .*m\.mp4 is refused: its pictures of 8192 x 8192 pixels need \d+ MiB, "
                     r"more than the player has left \(\d+ MiB\) \(start\.vsb line (\d+)\)$")

print(f"--- {MOVIES} movies of 8192 x 8192 pixels")
with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "data"
    log = Path(work) / "player.log"
    check(run(HOSTILE_SAVE, "make", data, "Movie", str(MOVIES), 'SOURCE="m.mp4"', "VOLUME=1000").returncode == 0,
          "the project is written")
    shutil.copy(MOVIE, data / "m.mp4")
    done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, data)
    check(done.within(SECONDS, RESIDENT), f"the run stays within the bounds ({done.cost()})")
    check(done.returncode == 0, f"the player plays on to its last frame (exit {done.returncode})")
    check("bad_alloc" not in done.stderr, "no std::bad_alloc ends anything")
    check((data / "save.dat").exists(), "the page goes on past the movies and saves the game")
    lines = log.read_text(encoding="utf-8", errors="replace").splitlines() if log.exists() else []
    told = [line for line in lines if "m.mp4" in line]
    refused = [int(m.group(1)) for m in map(REFUSED.search, told) if m]
    check(len(refused) == len(told), f"every line of the movie refuses one, with the page's line: {told}")
    playing = MOVIES - len(refused)
    check(1 <= playing < MOVIES, f"the first movies play, the rest are refused: {playing} play")
    check(refused == list(range(playing + 1, MOVIES + 1)), f"the later movies are the refused ones: lines {refused}")

finish()
