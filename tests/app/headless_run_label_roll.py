#!/usr/bin/env python3
"""A staff roll through the whole player: a label "roll" of 900 lines of 60 characters, white on the
black scene, at LINESPACE 8.
- At FONTHEIGHT 32 (about 1200 x 36000 pixels as drawn) it is saved in slot 1 and the slot loads:
  the loaded game shows the same picture, and no line says anything was made empty or refused.
- At FONTHEIGHT 64 (64800 pixels high) it is beyond what one component may hold: the command that
  makes it logs one line naming the label, its size and the command's place, the label draws
  nothing and the script goes on to save it; the load makes it empty again, told as the saved
  game's, and shows the same (empty) picture."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from checklist import check, finish
from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
HOSTILE_SAVE = sys.argv[2]
FRAMES = 8
SCREEN_HEIGHT = 120
ONE_COMPONENT = 1 << 26
def run(*arguments):
    done = subprocess.run([str(a) for a in arguments], capture_output=True, text=True, errors="replace",
                          timeout=120)
    if done.returncode != 0 or "message box:" in done.stderr:
        print(done.stdout + done.stderr)
    return done


def play(data, work, name):
    """Runs the player; the picture's scene rows (below the tool strip) and the lines that tell of
    a component made empty or a saved game refused."""
    shot, log = Path(work) / f"{name}.png", Path(work) / f"{name}.log"
    done = run(HEADLESS_RUN, "--frames", FRAMES, "--shot", f"{FRAMES}={shot}", "--log", log, data)
    check(done.returncode == 0 and "message box:" not in done.stderr, f"the {name} run plays without a box")
    lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
    told = [line for line in lines if "made empty" in line or "save.dat" in line]
    if not shot.exists():
        check(False, f"the {name} run wrote its picture")
        return [], told
    _, height, rows = read_png(shot)
    return rows[height - SCREEN_HEIGHT:], told


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "roll"
    check(run(HOSTILE_SAVE, "label", data, 32).returncode == 0, "the roll's project is written")
    saved, told = play(data, work, "saving")
    check(told == [], f"the roll is made: {told}")
    check(any(max(row) > 200 for row in saved), "the roll's first lines show")
    check(run(HOSTILE_SAVE, "reload", data).returncode == 0, "the reloading page is written")
    loaded, told = play(data, work, "loading")
    check(told == [], f"the saved roll loads: {told}")
    check(loaded == saved, "the loaded roll looks as the saved one did")

with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "roll"
    check(run(HOSTILE_SAVE, "label", data, 64).returncode == 0, "the tall roll's project is written")
    saved, told = play(data, work, "saving")
    refused = re.fullmatch(r"label roll: (\d+) x 64800 pixels is too large: made empty \(start\.vsb line 1\)",
                           told[0]) if len(told) == 1 else None
    check(refused is not None, f"one line names the roll, its size and the command: {told}")
    width = int(refused.group(1)) if refused else 0
    check(width * 64800 > ONE_COMPONENT, f"the roll of {width} x 64800 pixels is beyond the bound")
    check(saved != [] and not any(any(row) for row in saved), "the roll draws nothing")
    check(run(HOSTILE_SAVE, "reload", data).returncode == 0, "the reloading page is written")
    loaded, told = play(data, work, "loading")
    check(told == [f"label roll: {width} x 64800 pixels is too large: made empty (loading saved game 1)"],
          f"the load makes the saved roll empty again: {told}")
    check(loaded == saved, "the loaded game looks as the saved one did")

finish()
