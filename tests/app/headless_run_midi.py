#!/usr/bin/env python3
"""Runs headless-run on the demo's title page, whose music is a MIDI tune of eighth notes at 120
beats a minute, with --audio, twice, and reads the WAVs back with Python's wave module: the music
sounds from the page's first frames although the synthesiser loads on a thread of its own, every
quarter second of it holds a note, and the two captures are the same to the byte however long the
load took. A run without --audio ends cleanly and logs no synthesiser failure."""
import subprocess
import sys
import tempfile
from pathlib import Path

from captured_sound import RATE, read_capture, rms

headless_run = sys.argv[1]
make_demo = sys.argv[2]
SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
              "/usr/share/sounds/sf2/TimGM6mb.sf2"]

if not any(Path(font).exists() for font in SOUNDFONTS):
    print("no General MIDI soundfont installed")
    sys.exit(77)


def run(work, name, frames, audio):
    log = Path(work) / f"{name}.log"
    command = [headless_run, "--frames", str(frames), "--log", str(log), "--exe-dir", str(Path(work) / "exe")]
    sound = Path(work) / f"{name}.wav"
    if audio:
        command += ["--audio", str(sound)]
    done = subprocess.run(command + [str(Path(work) / "data")], capture_output=True, text=True)
    print(done.stdout, done.stderr, sep="")
    if done.returncode != 0:
        sys.exit(f"headless-run ({name}) failed with {done.returncode}")
    text = log.read_text(encoding="utf-8", errors="replace")
    if "MIDI synthesiser does not play" in text:
        sys.exit(f"the synthesiser failed in {name}: {text}")
    return sound.read_bytes() if audio else None


with tempfile.TemporaryDirectory() as work:
    (Path(work) / "exe").mkdir()
    subprocess.run([make_demo, work], check=True)
    first = run(work, "first", 150, True)
    second = run(work, "second", 150, True)
    run(work, "silent", 30, False)
    if first != second:
        sys.exit("two captures of the same run differ")
    _, left = read_capture(Path(work) / "first.wav")

start = next((i for i, s in enumerate(left) if s != 0), None)
if start is None:
    sys.exit("the title music is silent")
print(f"the music starts {start / RATE:.3f} s into the run")
if start > RATE // 4:
    sys.exit(f"the music starts only after {start / RATE:.2f} s")
quarters = [rms(left[start + q * RATE // 4:start + (q + 1) * RATE // 4]) for q in range(8)]
print("rms by quarter second:", [round(q) for q in quarters])
if len(left) < start + 2 * RATE or min(quarters) < 100:
    sys.exit(f"a quarter second of the tune is missing or silent: {quarters}")
