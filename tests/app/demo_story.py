#!/usr/bin/env python3
"""The demo story end to end: make-demo builds the project in a temporary folder, headless-run plays
it with the story's own input file, and the shots are read back with ImageMagick and checked at the
points layout.json gives (scene coordinates; the dock's height is read from the shots). The same
story packed into game.dat must give byte-identical shots."""
import json
import math
import array
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

HEADLESS_RUN = sys.argv[1]
MAKE_DEMO = sys.argv[2]
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


class Shot:
    """The pixels of a shot as raw RGB, through ImageMagick; y counts from the scene's top."""

    def __init__(self, path, top):
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True, text=True,
                              check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True).stdout
        self.top = top

    def window(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def __call__(self, x, y):
        return self.window(x, y + self.top)


def near(got, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


def gradient(x, y, screen):
    width, height = screen
    return (40 + x * 160 // width, 30 + y * 120 // height, 180 - y * 100 // height)


def inside(point, rect):
    x, y = point
    left, top, width, height = rect
    return left <= x < left + width and top <= y < top + height


def play(work, packed):
    folder = Path(work) / ("packed" if packed else "plain")
    command = [MAKE_DEMO, str(folder)] + (["--packed"] if packed else [])
    subprocess.run(command, check=True)
    layout = json.loads((folder / "layout.json").read_text())
    exe = Path(work) / "exe"
    exe.mkdir(exist_ok=True)
    shots = {int(n): folder / f"shot-{int(n):02d}.png" for n in layout["shots"]}
    arguments = [HEADLESS_RUN, "--frames", str(layout["frames"]), "--input", str(folder / "demo.input"),
                 "--log", str(folder / "run.log"), "--wav", str(folder / "sound.wav"), "--exe-dir", str(exe)]
    for n, frame in layout["shots"].items():
        arguments += ["--shot", f"{frame}={shots[int(n)]}"]
    result = subprocess.run(arguments + [str(folder / "data")], capture_output=True, text=True, timeout=600)
    print(result.stdout, result.stderr, sep="")
    check(result.returncode == 0, f"the {'packed' if packed else 'plain'} run ends well (exit {result.returncode})")
    return layout, folder, shots


def check_title(layout, shot):
    screen = layout["screen"]
    band = layout["jpeg_band"]
    for x, y in [(10, 10), (790, 120), (400, 299), (400, 300), (20, 590), (600, 560)]:
        check(near(shot(x, y), gradient(x, y, screen), 2), f"shot 1: background at ({x}, {y}) follows the gradient")
    for x, y in [(50, band[1] + 5), (750, band[1] + band[3] - 5)]:
        check(near(shot(x, y), gradient(x, y, screen), 12), f"shot 1: the JPEG band at ({x}, {y}) follows it too")
    for i, (x, y) in enumerate(layout["button_probes"]):
        check(shot(x, y) == tuple(layout["button_normal"]), f"shot 1: button {i + 1} shows its normal picture")
    left, top, width, height = layout["toolbar_button"]
    check(shot.window(left, top) == (255, 255, 255), "shot 1: the toolbar button under the pointer is raised")
    marker = layout["news_marker"]
    check(shot(marker[0] + 2, marker[1] + 2) == tuple(layout["news_waiting"]), "shot 1: the news marker waits (grey)")


with tempfile.TemporaryDirectory() as work:
    layout, folder, shots = play(work, packed=False)
    screen = layout["screen"]
    first = Shot(shots[1], 0)
    dock = first.height - screen[1]
    check(dock == layout["dock_height"], f"the scene lies under the dock: {dock} rows")
    pictures = {n: Shot(path, dock) for n, path in shots.items() if path.exists()}
    check(len(pictures) == len(shots), "every shot was written")

    check_title(layout, pictures[1])
    start = layout["button_probes"][0]
    check(pictures[2](*start) == tuple(layout["button_hover"]), "shot 2: the start button shows its hover picture")
    left, top, _, _ = layout["toolbar_button"]
    check(pictures[2].window(left, top) != (255, 255, 255), "shot 2: the toolbar button is flat again")
    check(pictures[3](*start) == tuple(layout["button_pressed"]), "shot 3: the start button is pressed")

    scene_one = layout["scene_one_layer"]
    for x, y in layout["crossfade_probes"]:
        title = gradient(x, y, screen)
        got = pictures[4](x, y)
        check(all(min(a, b) < c < max(a, b) for a, b, c in zip(title, scene_one, got)),
              f"shot 4: at ({x}, {y}) the crossfade lies between {title} and {scene_one}: {got}")

    log = (folder / "run.log").read_text(errors="replace")
    check(not any(word in log.lower() for word in ("error", "failed", "exception")), "run.log holds no failure line")

    _, packed_folder, packed_shots = play(work, packed=True)
    for n, path in shots.items():
        same = path.exists() and packed_shots[n].exists() and path.read_bytes() == packed_shots[n].read_bytes()
        check(same, f"shot {n} is the same packed")

print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
