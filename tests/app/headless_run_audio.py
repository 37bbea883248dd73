#!/usr/bin/env python3
"""Runs headless-run on the demo project's skeleton page with --audio and reads the WAV back with Python's wave module: the
device's format, one frame per 1/44100 s of the run's virtual time, and the demo's music heard as a
user hears it. The demo fades a looping 440 Hz tone (made here with sox and oggenc) in over its
first second, and its timer's fourth move, two seconds in, fades it out over half a second."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from captured_sound import RATE, read_capture, rms

headless_run = sys.argv[1]
make_demo = sys.argv[2]


def rising_zero_crossings(samples):
    return sum(1 for a, b in zip(samples, samples[1:]) if a < 0 <= b)


with tempfile.TemporaryDirectory() as work:
    exe_dir = Path(work) / "exe"
    data_dir = Path(work) / "data"
    exe_dir.mkdir()
    subprocess.run([make_demo, work, "skeleton.vsb"], check=True)
    source = Path(work) / "tone.wav"
    subprocess.run(["sox", "-n", "-V1", "-r", "44100", "-b", "16", "-c", "1", str(source), "synth", "1", "sine", "440",
                    "vol", "0.5"], check=True)
    subprocess.run(["oggenc", "-Q", "-o", str(data_dir / "tone.ogg"), str(source)], check=True)
    sound = Path(work) / "run.wav"
    done = subprocess.run([headless_run, "--frames", "260", "--audio", str(sound), "--exe-dir", str(exe_dir),
                           str(data_dir)], capture_output=True, text=True)
    print(done.stdout, done.stderr, sep="")
    if done.returncode != 0:
        sys.exit(f"headless-run failed with {done.returncode}")
    found = re.search(r"virtual time (\d+) ms", done.stdout)
    if not found:
        sys.exit("no virtual time reported")
    milliseconds = int(found.group(1))
    if milliseconds < 260 * 16:
        sys.exit(f"a run of 260 frames took only {milliseconds} ms of virtual time")
    frames, left = read_capture(sound)
    if frames != milliseconds * RATE // 1000:
        sys.exit(f"{frames} frames for {milliseconds} ms")

start = next((i for i, s in enumerate(left) if s != 0), None)
if start is None:
    sys.exit("the demo's music is silent")
if start > RATE // 4:
    sys.exit(f"the music starts only after {start / RATE:.2f} s")


def window(begin_s, end_s):
    return left[start + int(begin_s * RATE):start + int(end_s * RATE)]


quarters = [rms(window(q / 4, (q + 1) / 4)) for q in range(4)]
print("rms by quarter second:", [round(q) for q in quarters])
if not all(a < b for a, b in zip(quarters, quarters[1:])):
    sys.exit(f"the fade-in does not rise over the first second: {quarters}")
full = window(1.2, 1.8)
crossings = rising_zero_crossings(full)
if abs(crossings - 0.6 * 440) > 3:
    sys.exit(f"{crossings} periods in 0.6 s: not 440 Hz")
if rms(full) < quarters[-1]:
    sys.exit("the music is quieter after the fade-in than during it")
tail = window(3.0, 4.0)
if not tail or any(tail):
    sys.exit("the music is not silent after its fade-out")
print("ok")
