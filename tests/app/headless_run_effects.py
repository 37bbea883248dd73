#!/usr/bin/env python3
"""headless-run on the demo's effects page (make-demo DIR fire_wave.vsb), twice with the same seed:
both runs must give the same shots at frames 30 and 60. Outside the fire, the snow emitter, the wave
(widened by its amplitude) and the path of the film-driven box every pixel is the page's colour.
The fire lights some pixels, and each lit pixel less the page colour has red >= green >= blue, the
order of the fire colours. Snowflake-white pixels lie only inside the emitter. Each row of the
stripes inside the wave is the plain row moved by round(amp x sin(2 pi p / 256 + 2 pi i / length))
for one phase p that the check searches. The log holds no failure line. Pixels are read through
ImageMagick."""
import json
import math
import subprocess
import sys
import tempfile
from pathlib import Path

from magick_shot import Shot

HEADLESS_RUN = sys.argv[1]
MAKE_DEMO = sys.argv[2]
SHOTS = (30, 60)
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def shot_below_dock(path, screen_height):
    """The shot with y counting from the scene's top, below the dock."""
    shot = Shot(path, 0)
    shot.top = shot.height - screen_height
    return shot


def inside(rect, x, y):
    left, top, width, height = rect
    return left <= x < left + width and top <= y < top + height


def run(work, name, data):
    folder = Path(work) / name
    exe = folder / "exe"
    exe.mkdir(parents=True)
    log = folder / "run.log"
    arguments = [HEADLESS_RUN, "--seed", "7", "--frames", str(SHOTS[-1] + 1), "--log", str(log), "--exe-dir", str(exe)]
    for frame in SHOTS:
        arguments += ["--shot", f"{frame}={folder / f'shot-{frame}.png'}"]
    result = subprocess.run(arguments + [str(data)], capture_output=True, text=True, timeout=300)
    print(result.stdout, result.stderr, sep="")
    check(result.returncode == 0, f"run {name} ends well (exit {result.returncode})")
    if result.returncode != 0:
        sys.exit(1)
    return folder, log


with tempfile.TemporaryDirectory() as work:
    demo = Path(work) / "demo"
    subprocess.run([MAKE_DEMO, str(demo), "fire_wave.vsb"], check=True)
    layout = json.loads((demo / "layout.json").read_text())
    screen_width, screen_height = layout["screen"]
    fx = layout["effects"]
    background = tuple(fx["layer"])
    amp = fx["amplitude"]
    wave = fx["wave"]
    wide_wave = [wave[0] - abs(amp), wave[1], wave[2] + 2 * abs(amp), wave[3]]
    areas = [fx["fire"], fx["snow"], wide_wave, fx["box_path"]]

    first, first_log = run(work, "first", demo / "data")
    second, second_log = run(work, "second", demo / "data")
    for frame in SHOTS:
        same = (first / f"shot-{frame}.png").read_bytes() == (second / f"shot-{frame}.png").read_bytes()
        if not same:
            same = shot_below_dock(first / f"shot-{frame}.png", screen_height).rgb == \
                shot_below_dock(second / f"shot-{frame}.png", screen_height).rgb
        check(same, f"frame {frame}: both runs give the same picture")

    for frame in SHOTS:
        shot = shot_below_dock(first / f"shot-{frame}.png", screen_height)
        stray = [(x, y, shot(x, y)) for y in range(screen_height) for x in range(screen_width)
                 if not any(inside(a, x, y) for a in areas) and shot(x, y) != background]
        check(not stray, f"frame {frame}: outside the effects only the page colour: {stray[:4]}")

        left, top, width, height = fx["fire"]
        lit = [shot(x, y) for y in range(top, top + height) for x in range(left, left + width)
               if shot(x, y) != background]
        check(len(lit) > width, f"frame {frame}: the fire lights {len(lit)} pixels")
        disorder = [p for p in lit if not (p[0] - background[0] >= p[1] - background[1] >= p[2] - background[2])]
        check(not disorder, f"frame {frame}: every lit pixel is red over green over blue: {disorder[:4]}")

        white = tuple(fx["snowflake"])
        flakes = [(x, y) for y in range(screen_height) for x in range(screen_width) if shot(x, y) == white]
        outside = [p for p in flakes if not inside(fx["snow"], *p)]
        check(flakes and not outside, f"frame {frame}: {len(flakes)} snow pixels, none outside the emitter: "
              f"{outside[:4]}")

    # The wave's rows: the stripes start at the wave's left plus the amplitude.
    shot = shot_below_dock(first / f"shot-{SHOTS[-1]}.png", screen_height)
    stripes = [tuple(c) for c in fx["stripes"]]
    stripe, length = fx["stripe"], fx["wave_length"]
    left, top, width, height = wave
    picture_width = width - 2 * abs(amp)

    def expected_row(offset):
        row = []
        for x in range(left, left + width):
            px = x - (left + amp) - offset
            row.append(stripes[px // stripe % len(stripes)] if 0 <= px < picture_width else background)
        return row

    rows = [[shot(x, top + i) for x in range(left, left + width)] for i in range(height)]
    phases = [p for p in range(256)
              if all(rows[i] == expected_row(round(amp * math.sin(2 * math.pi * p / 256 + 2 * math.pi * i / length)))
                     for i in range(height))]
    check(len(phases) >= 1, f"each row of the wave is the plain row moved by its sine at one phase: {phases}")

    for log in (first_log, second_log):
        failure_lines = [line for line in log.read_text(errors="replace").splitlines()
                         if "rror" in line or "fail" in line.lower()]
        check(not failure_lines, f"the log holds no failure: {failure_lines[:3]}")

sys.exit(1 if failures else 0)
