#!/usr/bin/env python3
"""headless-run's own options: --help lists them on stdout and exits 0; --png writes the same
picture as a --shot of the last frame (the whole window with its tool strip, not one taken while
the window closes)."""
import subprocess
import sys
import tempfile
from pathlib import Path

from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
MAKE_INPUT_DEMO = sys.argv[2]
FRAMES = 4
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


helped = subprocess.run([HEADLESS_RUN, "--help"], capture_output=True, text=True, timeout=60)
check(helped.returncode == 0, f"--help exits 0 (exit {helped.returncode})")
check(helped.stdout.startswith("usage: headless-run") and "--png" in helped.stdout, "--help prints the usage on stdout")
wrong = subprocess.run([HEADLESS_RUN, "--no-such-option"], capture_output=True, text=True, timeout=60)
check(wrong.returncode == 2 and "usage:" in wrong.stderr, "an unknown option still fails with the usage")

with tempfile.TemporaryDirectory() as work:
    (Path(work) / "exe").mkdir()
    subprocess.run([MAKE_INPUT_DEMO, str(Path(work) / "data")], check=True)
    shot, last = Path(work) / "shot.png", Path(work) / "last.png"
    done = subprocess.run([HEADLESS_RUN, "--frames", str(FRAMES), "--shot", f"{FRAMES}={shot}", "--png", str(last),
                           "--exe-dir", str(Path(work) / "exe"), str(Path(work) / "data")],
                          capture_output=True, text=True, timeout=120)
    print(done.stdout + done.stderr)
    check(done.returncode == 0, f"the run ends well (exit {done.returncode})")
    if shot.exists() and last.exists():
        one, two = read_png(shot), read_png(last)
        check(one[:2] == two[:2], f"both pictures have the window's size: {one[:2]} and {two[:2]}")
        differing = [(x, y) for y in range(min(one[1], two[1])) for x in range(min(one[0], two[0]))
                     if one[2][y][x * 3:x * 3 + 3] != two[2][y][x * 3:x * 3 + 3]]
        check(not differing, f"--png shows what the shot of the last frame shows: {len(differing)} pixels differ,"
                             f" first {differing[:3]}")
    else:
        check(False, "both pictures were written")

if failures:
    sys.exit(1)
