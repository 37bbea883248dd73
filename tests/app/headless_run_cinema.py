#!/usr/bin/env python3
"""headless-run on the demo project's page cinema_menu.vsb with cinemas and a preview menu: a film
with a background colour plays in a nested scene at (10, 10) and must fill the cinema's 60 x 40
rectangle with its colour; a hosted film's box, whose track starts at tick 30, must be absent at frame 10 and present
at frame 60; the pointer moves over the menu's third item (index 2), and the ONMAPIN handler must
colour its marker by the item's index; a click selects the item, and the ONSELECT handler must
colour its marker by "@SelIndex". The log must hold no failure line."""
import subprocess
import sys
import tempfile
from pathlib import Path

from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
MAKE_DEMO = sys.argv[2]
SCREEN_HEIGHT = 600
GREEN = (0, 255, 0)
BLACK = (0, 0, 0)
NESTED = (10, 10, 70, 50)          # the nested film's cinema: left, top, right, bottom
NESTED_COLOUR = (0, 0, 0x80)
HOSTED_BOX = (110, 20)             # a point inside the hosted film's box
HOSTED_BOX_COLOUR = (255, 255, 0)
ITEM = 2
ITEM_POINT = (10 + 40 * ITEM + 15, 70 + 10)
ITEM_COLOURS = [(200, 40, 40), (40, 200, 40), (40, 40, 200)]
MAPIN_MARKER = (20, 120)
CHOSEN_MARKER = (60, 120)
MARKER_COLOUR = ((ITEM + 1) * 60, 0, 0)
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "data"
    exe = Path(work) / "exe"
    exe.mkdir()
    subprocess.run([MAKE_DEMO, work, "cinema_menu.vsb"], check=True)
    # Window coordinates begin above the tool strip: its height comes from a first picture.
    first = Path(work) / "first.png"
    subprocess.run([HEADLESS_RUN, "--frames", "1", "--png", str(first), "--exe-dir", str(exe), str(data)],
                   capture_output=True, timeout=120)
    strip = read_png(first)[1] - SCREEN_HEIGHT if first.exists() else 0
    x, y = ITEM_POINT[0], ITEM_POINT[1] + strip
    script = Path(work) / "input.txt"
    script.write_text(f"70 move {x} {y}\n80 down left {x} {y}\n81 up left {x} {y}\n")
    shots = {frame: Path(work) / f"frame{frame}.png" for frame in (10, 60, 75, 90)}
    log = Path(work) / "run.log"
    arguments = [HEADLESS_RUN, "--frames", "95", "--input", str(script), "--log", str(log), "--exe-dir", str(exe)]
    for frame, path in shots.items():
        arguments += ["--shot", f"{frame}={path}"]
    result = subprocess.run(arguments + [str(data)], capture_output=True, text=True, timeout=300)
    print(result.stdout, result.stderr, sep="")
    check(result.returncode == 0, f"the run ends well (exit {result.returncode})")
    if result.returncode != 0:
        sys.exit(1)

    pictures = {}
    for frame, path in shots.items():
        width, height, rows = read_png(path)
        pictures[frame] = (height - SCREEN_HEIGHT, rows)

    def pixel(frame, x, y):
        top, rows = pictures[frame]
        return tuple(rows[top + y][x * 3:x * 3 + 3])

    left, top, right, bottom = NESTED
    inside = [(x, y) for x in range(left, right, 3) for y in range(top, bottom, 3)] + [(right - 1, bottom - 1)]
    wrong = [(x, y, pixel(60, x, y)) for x, y in inside if pixel(60, x, y) != NESTED_COLOUR]
    check(not wrong, f"the nested film's background fills the cinema: {wrong[:4]}")
    around = [(left - 1, top), (right, top), (left, bottom), (left, top - 1)]
    check(all(pixel(60, x, y) == GREEN for x, y in around), "and nothing around it")

    check(pixel(10, *HOSTED_BOX) != HOSTED_BOX_COLOUR, f"no hosted box at frame 10: {pixel(10, *HOSTED_BOX)}")
    check(pixel(60, *HOSTED_BOX) == HOSTED_BOX_COLOUR, f"the hosted box at frame 60: {pixel(60, *HOSTED_BOX)}")

    for i, colour in enumerate(ITEM_COLOURS):
        check(pixel(60, 10 + 40 * i + 15, 80) == colour, f"item {i} shows its picture: {pixel(60, 10 + 40 * i + 15, 80)}")
    check(pixel(60, *MAPIN_MARKER) == BLACK and pixel(60, *CHOSEN_MARKER) == BLACK, "both markers black at first")
    check(pixel(75, *MAPIN_MARKER) == MARKER_COLOUR, f"ONMAPIN coloured its marker by index {ITEM}: "
          f"{pixel(75, *MAPIN_MARKER)}")
    check(pixel(75, *CHOSEN_MARKER) == BLACK, "nothing is chosen by the move")
    check(pixel(90, *CHOSEN_MARKER) == MARKER_COLOUR, f"ONSELECT coloured its marker by @SelIndex {ITEM}: "
          f"{pixel(90, *CHOSEN_MARKER)}")

    failure_lines = [line for line in log.read_text(errors="replace").splitlines()
                     if "rror" in line or "fail" in line.lower()]
    check(not failure_lines, f"the log holds no failure: {failure_lines[:3]}")

sys.exit(1 if failures else 0)
