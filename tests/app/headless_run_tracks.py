#!/usr/bin/env python3
"""headless-run on a generated project whose box, tile, images control and label each take a
motion file as SOURCE (box and image tracks of version 104, tile and label tracks of version 108).
Every track moves its control right from x 10 to x 70 over 61 of its film's ticks; films of
version 104 count ticks of 1/30 s, so theirs last 122 ticks of the player. At two frames the
picture must show each control where the interpolation puts it at that game clock: a run prints
its game clock, a film ticks every 1000/60 ms from the frame that made the control, and the frame
of that first tick is the one uncertainty, so the expected left edge is a range. Pixels inside
the rectangle at every left edge of the range must be the control's colour, pixels just outside
all of them the layer's green. The label's "■" is checked by its ink: none outside its cell."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
MAKE_TRACK_DEMO = sys.argv[2]
SCREEN_HEIGHT = 160
TICK_MS = 1000 / 60
FROM_X, TO_X = 10, 70
GREEN = (0, 255, 0)
# name: top, width, height, colour, the track's length in player ticks
SOLID = {"box": (10, 20, 20, (255, 0, 0), 122),
         "tile": (40, 30, 20, (0, 0, 255), 61),
         "image": (70, 20, 20, (255, 255, 0), 122)}
LABEL_TOP, LABEL_HEIGHT, LABEL_TICKS = 110, 20, 61
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def run(data, exe, frames, png):
    result = subprocess.run([HEADLESS_RUN, "--frames", str(frames), "--png", str(png), "--exe-dir", str(exe),
                             str(data)], capture_output=True, text=True, timeout=120)
    print(result.stdout, result.stderr, sep="")
    check(result.returncode == 0, f"the run of {frames} frames ends well (exit {result.returncode})")
    clock = re.search(r"frames (\d+), game clock (\d+) ms", result.stdout)
    if result.returncode != 0 or clock is None:
        sys.exit(1)
    return int(clock.group(2))


def left_edge(tick, length):
    """Linear interpolation from FROM_X at tick 0 to TO_X at the last tick, truncated."""
    tick = max(0, min(tick, length - 1))
    return FROM_X + (TO_X - FROM_X) * tick // (length - 1)


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    data, exe = work / "data", work / "exe"
    exe.mkdir()
    subprocess.run([MAKE_TRACK_DEMO, str(data)], check=True)
    # The controls are made by the page in the first frame; their films count from there.
    first_clock = run(data, exe, 1, work / "first.png")
    for frames in (20, 45):
        png = work / f"frame{frames}.png"
        clock = run(data, exe, frames, png)
        width, height, rows = read_png(png)
        top = height - SCREEN_HEIGHT

        def pixel(x, y):
            return tuple(rows[top + y][x * 3:x * 3 + 3])

        # From the film time since the first frame to the whole game clock, a tick either side.
        first_tick = round((clock - first_clock) / TICK_MS) - 1
        last_tick = round(clock / TICK_MS) + 1

        def edges(length):
            low, high = left_edge(first_tick, length), left_edge(last_tick, length)
            check(high - low < 6 and low > FROM_X, f"frame {frames}: a film of {length} ticks moved to {low}..{high}")
            return low, high

        for name, (y, w, h, colour, length) in SOLID.items():
            low, high = edges(length)
            inside = [(x, yy) for x in range(high, low + w) for yy in (y, y + h // 2, y + h - 1)]
            wrong = [(x, yy, pixel(x, yy)) for x, yy in inside if pixel(x, yy) != colour]
            check(not wrong, f"frame {frames}: the {name} covers x {high}..{low + w - 1}: {wrong[:3]}")
            outside = [(low - 1, y + h // 2), (high + w, y + h // 2), (high, y - 1), (high, y + h)]
            wrong = [(x, yy, pixel(x, yy)) for x, yy in outside if pixel(x, yy) != GREEN]
            check(not wrong, f"frame {frames}: green just outside the {name}: {wrong[:3]}")
        low, high = edges(LABEL_TICKS)
        ink = [(x, y) for x in range(width) for y in range(LABEL_TOP - 2, LABEL_TOP + LABEL_HEIGHT + 2)
               if pixel(x, y) != GREEN]
        check(bool(ink), f"frame {frames}: the label writes its text")
        stray = [(x, y) for x, y in ink if x < low or x >= high + LABEL_HEIGHT or y < LABEL_TOP
                 or y >= LABEL_TOP + LABEL_HEIGHT]
        check(not stray, f"frame {frames}: the label's ink lies in its cell from x {low}: {stray[:3]}")

sys.exit(1 if failures else 0)
