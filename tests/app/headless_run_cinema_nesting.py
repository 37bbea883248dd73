#!/usr/bin/env python3
"""A cinema playing a film in its own scene shows the same picture however deep in boxes it
stands, down to the deepest level controls may nest at: the page of `hostile-save cinema-nest`
puts the cinema at (10, 10) inside DEPTH boxes at (0, 0), and its 80 x 60 rectangle, shot at two
frames while the film's yellow box slides over its dark blue ground, must hold at each depth what
it holds with no box at all. Each run held to 10 s and 1 GiB peak resident size."""
import subprocess
import sys
import tempfile
from pathlib import Path

from bounded_run import limits, run_bounded
from checklist import check, finish
from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
SANITIZED = len(sys.argv) > 3 and sys.argv[3] == "1"
SECONDS, RESIDENT = limits(SANITIZED)
SCREEN_HEIGHT = 120
CINEMA = (10, 10, 90, 70)  # left, top, right, bottom
SHOT_FRAMES = (12, 20)
DEPTHS = (0, 14, 15, 40, 63)
GROUND = (0, 0, 0x80)
YELLOW = (255, 255, 0)


def cinema_pixels(path):
    """The cinema's rectangle of the screen, below the tool strip, as rows of RGB bytes."""
    width, height, rows = read_png(path)
    strip = height - SCREEN_HEIGHT
    left, top, right, bottom = CINEMA
    return [rows[strip + y][left * 3:right * 3] for y in range(top, bottom)]


def colours(pixels):
    return {tuple(row[i:i + 3]) for row in pixels for i in range(0, len(row), 3)}


def play(work, depth):
    """The cinema's pixels at each shot frame of a run at `depth`, or None when the run failed."""
    data = Path(work) / f"depth{depth}"
    made = subprocess.run([HOSTILE_SAVE, "cinema-nest", data, str(depth)], capture_output=True, text=True,
                          timeout=120)
    check(made.returncode == 0, f"the page of a cinema in {depth} boxes is written {made.stderr[-300:]}")
    shots = {frame: Path(work) / f"depth{depth}-{frame}.png" for frame in SHOT_FRAMES}
    log = Path(work) / f"depth{depth}.log"
    arguments = [HEADLESS_RUN, "--frames", max(SHOT_FRAMES), "--log", log]
    for frame, path in shots.items():
        arguments += ["--shot", f"{frame}={path}"]
    run = run_bounded(arguments + [data], SECONDS)
    ran = run.returncode == 0 and all(path.exists() for path in shots.values())
    check(ran, f"depth {depth}: the run ends with its pictures (exit {run.returncode}) {run.stderr[-300:]}")
    check(run.within(SECONDS, RESIDENT), f"depth {depth}: within the bounds ({run.cost()})")
    told = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    check(told == [], f"depth {depth}: nothing told {told[:3]}")
    return {frame: cinema_pixels(path) for frame, path in shots.items()} if ran else None


with tempfile.TemporaryDirectory() as work:
    shallow = play(work, 0)
    if shallow is not None:
        for frame, pixels in shallow.items():
            check({GROUND, YELLOW} <= colours(pixels), f"depth 0 shows the film at frame {frame}: {colours(pixels)}")
        check(shallow[SHOT_FRAMES[0]] != shallow[SHOT_FRAMES[1]], "the film's box moves between the shots")
    for depth in DEPTHS[1:]:
        deep = play(work, depth)
        if shallow is None or deep is None:
            continue
        for frame in SHOT_FRAMES:
            check(deep[frame] == shallow[frame], f"depth {depth} shows what depth 0 shows at frame {frame}: "
                                                 f"{sorted(colours(deep[frame]))[:4]}")

finish()
