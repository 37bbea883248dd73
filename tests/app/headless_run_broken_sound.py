#!/usr/bin/env python3
"""Runs headless-run on the demo project's skeleton page with its music replaced by twelve bytes that
are no sound ("RIFF", a size, "WAVE"), once with the default sound settings (the media library plays
the file) and once with DirectSound=0 in game.ini (the player's own wave mixer plays it). The page's
first command plays that music: either way the script must go past it, set up the layers and flip
to the second one (its orange fills the middle of the window), the run must stay silent, and the log
must name the file once, with the page and line of the command that played it, and nothing else
about that command."""
import subprocess
import sys
import tempfile
from pathlib import Path

from captured_sound import read_capture
from png_rows import read_png

headless_run = sys.argv[1]
make_demo = sys.argv[2]
SECOND_LAYER = (0xFF, 0x80, 0)
SCREEN_HEIGHT = 600
LOG_LINE = "sound tone.ogg does not decode: no sound this player plays in it (skeleton.vsb line 1)"
SETTINGS = [("the default settings", None), ("the player's own mixer", "[Sound]\r\nDirectSound=0\r\n")]

failed = False


def check(ok, what):
    global failed
    print(f"{'ok' if ok else 'WRONG'}: {what}")
    failed |= not ok


for setting, game_ini in SETTINGS:
    print(f"-- {setting}")
    with tempfile.TemporaryDirectory() as work:
        exe_dir = Path(work) / "exe"
        data_dir = Path(work) / "data"
        exe_dir.mkdir()
        if game_ini is not None:
            (exe_dir / "game.ini").write_text(game_ini, encoding="ascii")
        subprocess.run([make_demo, work, "skeleton.vsb"], check=True)
        (data_dir / "tone.ogg").write_bytes(b"RIFF\x04\x00\x00\x00WAVE")
        last = Path(work) / "last.png"
        log = Path(work) / "run.log"
        sound = Path(work) / "run.wav"
        done = subprocess.run([headless_run, "--frames", "120", "--png", str(last), "--log", str(log), "--audio",
                               str(sound), "--exe-dir", str(exe_dir), str(data_dir)],
                              capture_output=True, text=True, timeout=300)
        print(done.stdout, done.stderr, sep="")
        if done.returncode != 0:
            sys.exit(f"headless-run failed with {done.returncode} ({setting})")

        width, height, rows = read_png(last)
        top = height - SCREEN_HEIGHT
        middle = tuple(rows[top + 240][320 * 3:320 * 3 + 3])
        check(middle == SECOND_LAYER, f"{setting}: the script went on and flipped to the second layer: {middle}")
        lines = log.read_text(encoding="utf-8").splitlines()
        named = [line for line in lines if "tone.ogg" in line or "skeleton.vsb line 1" in line]
        check(named == [LOG_LINE], f"{setting}: one log line names the file and the command: {named}")
        frames, left = read_capture(sound)
        check(frames > 0 and not any(left), f"{setting}: the run is silent")

sys.exit(1 if failed else 0)
