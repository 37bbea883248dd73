#!/usr/bin/env python3
"""A saved scene through the whole player: a first run makes boxes, a cabinet with two boxes, a
paused timer, a box that takes the key focus and two pictures, one of them from a damaged file,
and saves slot 1; a second run, after the other picture's file was damaged too, loads slot 1 and
saves slot 2. The two scene records in save.dat are the same bytes (scene-save-check reads them
with the player's archive reader and checks focus, cabinet, timer and pictures), the pictures of
both runs are the same, and each run's log names the damaged file it met."""
import subprocess
import sys
import tempfile
from pathlib import Path

from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
SCENE_SAVE_CHECK = sys.argv[2]
FRAMES = 8
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)



def colours(picture):
    found = set()
    for row in picture[2]:
        for i in range(0, len(row), 3):
            found.add(tuple(row[i:i + 3]))
    return found


def run(*arguments):
    done = subprocess.run(list(arguments), capture_output=True, text=True, errors="replace", timeout=120)
    if done.returncode != 0:
        print(done.stdout + done.stderr)
    return done.returncode == 0


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "data"
    first, second = Path(work) / "first.png", Path(work) / "second.png"
    first_log, second_log = Path(work) / "first.log", Path(work) / "second.log"
    check(run(SCENE_SAVE_CHECK, "save", str(data)), "the saving project is written")
    check(run(HEADLESS_RUN, "--frames", str(FRAMES), "--shot", f"{FRAMES}={first}", "--log", str(first_log),
              str(data)), "the first run ends")
    check(run(SCENE_SAVE_CHECK, "reload", str(data)), "the reloading page is written")
    check(run(HEADLESS_RUN, "--frames", str(FRAMES), "--shot", f"{FRAMES}={second}", "--log", str(second_log),
              str(data)), "the second run ends")
    check(run(SCENE_SAVE_CHECK, "compare", str(data)), "both slots hold the same scene record")
    log_one = first_log.read_text(errors="replace") if first_log.exists() else ""
    log_two = second_log.read_text(errors="replace") if second_log.exists() else ""
    check(sum("broken.pel" in line for line in log_one.splitlines()) == 1,
          "the first run's log names the damaged picture once")
    check("changed.pel" not in log_one, "the sound picture is not named in the first run")
    check(any("changed.pel" in line and "does not decode" in line for line in log_two.splitlines()),
          "the second run's log names the picture damaged since the save")
    check("unusable" not in log_two, "the saved game loads")
    if first.exists() and second.exists():
        one, two = read_png(first), read_png(second)
        check(one == two, "the loaded game looks as the saved one did")
        seen = colours(one)
        check((255, 0, 0) in seen and (255, 255, 0) in seen and (255, 255, 255) in seen,
              "the picture shows the red box, its white border and the yellow box")
    else:
        check(False, "both runs wrote their pictures")

if failures:
    sys.exit(1)
