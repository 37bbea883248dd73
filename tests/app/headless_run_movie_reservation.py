#!/usr/bin/env python3
"""Four Movie components on one movie of 8192 x 8192 pixels (20.9 KB of H.264, within a
component's bound of 2^26 pixels) through the whole player, on one core: what the movies' decoders
take is reserved from what the process may hold before they decode, so the first movies play
while they fit and the rest are refused, each in one line naming the movie and the page's line.
The run stays within 1 GiB of peak resident size and the processor time of a hostile file, never
ends with std::bad_alloc, and the page goes on past the movies and saves the game. The movies are
overlays (the default), whose components copy each picture into a surface of their own as well.

Also one movie whose container holds one VP9 picture stream of 4096 x 4096 pixels 32 times over
(54 KB): the player shows one stream, and only that one is probed and decoded, so the movie costs
what the same container with one stream costs. The inputs were made so:
  ffmpeg -f lavfi -i color=gray:s=4096x4096:d=0.04:r=25 -pix_fmt yuv420p -c:v libvpx-vp9 -crf 63 -b:v 0
         -frames:v 1 vp9-4096-one-stream.mkv
  ffmpeg -i vp9-4096-one-stream.mkv $(for i in $(seq 32); do echo -n "-map 0:v "; done) -c copy
         vp9-4096-32-streams.mkv"""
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
ONE_STREAM = Path(sys.argv[5])
MANY_STREAMS = Path(sys.argv[6])
# What a movie of many copies of a stream may take beyond the same movie of one: far less than one
# more picture of 4096 x 4096 for each copy.
MANY_STREAMS_EXTRA_BYTES = 64 << 20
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


def play_one_movie(movie):
    """The run of a page playing `movie`, and the lines its log tells of it."""
    with tempfile.TemporaryDirectory() as work:
        data = Path(work) / "data"
        log = Path(work) / "player.log"
        check(run(HOSTILE_SAVE, "make", data, "Movie", "1", 'SOURCE="m.mkv"', "VOLUME=1000").returncode == 0,
              "the project is written")
        shutil.copy(movie, data / "m.mkv")
        done = run(HEADLESS_RUN, "--frames", FRAMES, "--log", log, data)
        lines = log.read_text(encoding="utf-8", errors="replace").splitlines() if log.exists() else []
        return done, [line for line in lines if "m.mkv" in line]


print("--- one movie of one picture stream, and of the same stream 32 times")
one, _ = play_one_movie(ONE_STREAM)
many, told = play_one_movie(MANY_STREAMS)
check(one.returncode == 0, f"the movie of one stream plays ({one.cost()})")
check(many.within(SECONDS, RESIDENT), f"the run stays within the bounds ({many.cost()})")
check(many.returncode == 0, f"the player plays on to its last frame (exit {many.returncode})")
check(not told, f"the movie of 32 streams plays: {told}")
check(many.peak_resident_bytes < one.peak_resident_bytes + MANY_STREAMS_EXTRA_BYTES,
      f"the 32 streams take no more than the one ({many.peak_resident_bytes >> 20} MiB against "
      f"{one.peak_resident_bytes >> 20} MiB)")

finish()
