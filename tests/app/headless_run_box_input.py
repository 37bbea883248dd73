#!/usr/bin/env python3
"""The game window takes no input while a message box is up, as an owner window under a modal box
takes none. On the demo's title the strip's quit button asks its question, which is answered No.
A click on the title's first button that reached the window while the box was up changes nothing:
the title stays. The same click a few frames after the box starts scene one, so the click itself
is one the title takes."""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

from checklist import check, finish
from magick_shot import Shot

HEADLESS_RUN = sys.argv[1]
MAKE_DEMO = sys.argv[2]
QUIT_BUTTON = (35, 11)
# The strip's button is pressed at this frame and let go at the next, which puts the question up.
PRESS_QUIT = 30
# Long enough after the question for scene one's crossfade to have ended.
SETTLED = 200


def near(got, want, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


def gradient(x, y, screen):
    width, height = screen
    return (40 + x * 160 // width, 30 + y * 120 // height, 180 - y * 100 // height)


def run(work, folder, layout, name, click_frame):
    x, y = layout["button_probes"][0]
    y += layout["dock_height"]
    qx, qy = QUIT_BUTTON
    script = work / f"{name}.input"
    script.write_text(f"{PRESS_QUIT - 1} move {qx} {qy}\n{PRESS_QUIT} down left {qx} {qy}\n"
                      f"{PRESS_QUIT + 1} up left {qx} {qy}\n{click_frame} move {x} {y}\n"
                      f"{click_frame} down left {x} {y}\n{click_frame} up left {x} {y}\n")
    shot = work / f"{name}.png"
    result = subprocess.run([HEADLESS_RUN, "--frames", str(SETTLED), "--answer", "no", "--input", str(script),
                             "--exe-dir", str(work / "exe"), "--shot", f"{SETTLED}={shot}", str(folder / "data")],
                            capture_output=True, text=True, timeout=600)
    check(result.returncode == 0, f"{name}: the run ends well (exit {result.returncode}) {result.stderr[-300:]}")
    check("を終了しますか" in result.stderr, f"{name}: the quit question was asked and answered")
    return Shot(shot, layout["dock_height"]) if shot.exists() else None


with tempfile.TemporaryDirectory() as work:
    work = Path(work)
    (work / "exe").mkdir()
    folder = work / "demo"
    subprocess.run([MAKE_DEMO, str(folder)], check=True, capture_output=True)
    layout = json.loads((folder / "layout.json").read_text())
    screen = layout["screen"]
    probes = layout["crossfade_probes"]
    scene_one = tuple(layout["scene_one_layer"])
    # (case, frame of the click on the title's first button, whether scene one starts)
    cases = [("while the box is up", PRESS_QUIT + 1, False),
             ("after the box", PRESS_QUIT + 10, True)]
    for name, click_frame, starts in cases:
        shot = run(work, folder, layout, name.replace(" ", "-"), click_frame)
        if shot is None:
            check(False, f"{name}: the shot was written")
            continue
        got = [shot(x, y) for x, y in probes]
        if starts:
            check(all(near(c, scene_one) for c in got), f"a click {name}: scene one starts: {got}")
        else:
            check(all(near(c, gradient(x, y, screen)) for c, (x, y) in zip(got, probes)),
                  f"a click {name}: the title stays: {got}")

finish()
