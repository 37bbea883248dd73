#!/usr/bin/env python3
"""headless-run playing movies: a generated project plays movie.avi (66 x 50, red, lime, blue and
white for half a second each, a 1 kHz sine) as an overlay at (20, 20) over a box that changes its
colour every frame, and silent.avi at zoom 128 in normal mode at (100, 20), on a magenta layer.
Shots in the middle of each segment must show the segment's colour over the whole overlay
rectangle (the box's dirty rectangle under it is presented every frame, and the overlay is drawn
again above it), the half-size normal-mode picture in its 33 x 25 rectangle, and magenta around
both. The run's sound (read with Python's wave module) must hold the movie's 1 kHz for as long as
the movie lasts."""
import array
import shutil
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

from png_rows import read_png

HEADLESS_RUN = sys.argv[1]
MAKE_MOVIE_DEMO = sys.argv[2]
FIXTURES = Path(sys.argv[3])
RATE = 44100
FRAME_MS = 16
MAGENTA = (255, 0, 255)
SEGMENTS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
SEGMENT_MS = 500
OVERLAY = (20, 20, 86, 70)  # left, top, right, bottom on the screen
SMALL = (100, 20, 133, 45)  # zoom 128 of 66 x 50
failures = []


def check(condition, what):
    print(("ok    " if condition else "WRONG ") + what)
    if not condition:
        failures.append(what)


def near(got, want, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


def movie_duration():
    for line in (FIXTURES / "movie.avi.probe").read_text().splitlines():
        if line.startswith("duration="):
            return float(line.split("=")[1])
    raise SystemExit("movie.avi.probe holds no duration")


with tempfile.TemporaryDirectory() as work:
    data = Path(work) / "data"
    exe = Path(work) / "exe"
    exe.mkdir()
    subprocess.run([MAKE_MOVIE_DEMO, str(data)], check=True)
    for name in ("movie.avi", "silent.avi"):
        shutil.copy(FIXTURES / name, data / name)
    # The middle of each segment; the movies start in the first frame.
    frames = {index: (index * SEGMENT_MS + SEGMENT_MS // 2) // FRAME_MS for index in range(len(SEGMENTS))}
    shots = {index: Path(work) / f"segment{index}.png" for index in frames}
    sound = Path(work) / "run.wav"
    log = Path(work) / "run.log"
    arguments = [HEADLESS_RUN, "--frames", "170", "--audio", str(sound), "--log", str(log), "--exe-dir", str(exe)]
    for index, frame in frames.items():
        arguments += ["--shot", f"{frame}={shots[index]}"]
    result = subprocess.run(arguments + [str(data)], capture_output=True, text=True, timeout=300)
    print(result.stdout, result.stderr, sep="")
    check(result.returncode == 0, f"the run ends well (exit {result.returncode})")
    if result.returncode != 0:
        sys.exit(1)

    for index, colour in enumerate(SEGMENTS):
        width, height, rows = read_png(shots[index])
        strip = height - 120

        def pixel(x, y):
            return tuple(rows[strip + y][x * 3:x * 3 + 3])

        left, top, right, bottom = OVERLAY
        inside = [(x, y) for x in range(left + 2, right - 2, 4) for y in range(top + 2, bottom - 2, 4)]
        wrong = [(x, y, pixel(x, y)) for x, y in inside if not near(pixel(x, y), colour)]
        check(not wrong, f"segment {index}: the overlay shows {colour} over its rectangle, the box under it too: "
                         f"{wrong[:4]}")
        around = [(left - 1, top + 10), (right, top + 10), (left + 10, top - 1), (left + 10, bottom), (5, 100),
                  (150, 110)]
        check(all(pixel(x, y) == MAGENTA for x, y in around), f"segment {index}: the layer's magenta around it: "
              f"{[pixel(x, y) for x, y in around]}")

        left, top, right, bottom = SMALL
        row = [x for x in range(90, 150) if pixel(x, top + 12) != MAGENTA]
        column = [y for y in range(10, 60) if pixel(left + 16, y) != MAGENTA]
        check(row == list(range(left, right)) and column == list(range(top, bottom)),
              f"segment {index}: the half-size picture fills columns {left}-{right - 1} and rows {top}-{bottom - 1}: "
              f"{row[:1] + row[-1:]}, {column[:1] + column[-1:]}")
        check(near(pixel(left + 16, top + 12), colour), f"segment {index}: in the segment's colour: "
              f"{pixel(left + 16, top + 12)}")

    failure_lines = [line for line in log.read_text(errors="replace").splitlines() if "rror" in line]
    check(not failure_lines, f"the log holds no error: {failure_lines[:3]}")

    with wave.open(str(sound), "rb") as wav:
        check((wav.getnchannels(), wav.getsampwidth(), wav.getframerate()) == (2, 2, RATE), "a 44.1 kHz stereo capture")
        samples = array.array("h")
        samples.frombytes(wav.readframes(wav.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    left_channel = samples[0::2]
    loud = [i for i, s in enumerate(left_channel) if abs(s) > 200]
    check(bool(loud), "the movie's sound is heard")
    if loud:
        heard = (loud[-1] - loud[0]) / RATE
        duration = movie_duration()
        check(abs(heard - duration) <= 0.04,
              f"the sound lasts as long as the movie, within one picture: {heard:.3f} s of {duration:.3f} s")
        middle = left_channel[loud[0] + RATE // 4:loud[0] + RATE // 4 + RATE]
        crossings = sum(1 for a, b in zip(middle, middle[1:]) if a < 0 <= b)
        check(abs(crossings - 1000) <= 10, f"at 1 kHz: {crossings} rising zero crossings in a second")

sys.exit(1 if failures else 0)
